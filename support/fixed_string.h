// A text usable as a template argument: declared-by-template units (a
// document envelope, a parameter row) still get a name of their own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

template <std::size_t N>
struct FixedString {
  constexpr FixedString(const char (&s)[N]) {  // NOLINT: implicit, so "text" can be the argument
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
  std::string str() const { return std::string(view()); }
  char text[N]{};
};

}  // namespace support
