// Small text helpers the whole tool shares: ASCII case, trimming, joining and
// hexadecimal digits. Bytes outside ASCII pass through unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace support {

inline constexpr char kHexLower[] = "0123456789abcdef";
inline constexpr char kHexUpper[] = "0123456789ABCDEF";

// ASCII digits only, whatever the locale.
bool IsDigit(char c);
bool IsHexDigit(char c);

// Only A-Z and a-z change.
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);

// Without the blanks, tabs, line ends, vertical tabs and form feeds at its ends.
std::string_view TrimSpace(std::string_view text);
std::string_view TrimRightSpace(std::string_view text);

std::string Join(const std::vector<std::string>& items, std::string_view separator);
// The pieces between separators, empty ones included: "a;;b;" is a, "", b, "".
std::vector<std::string_view> Split(std::string_view text, char separator);

// The JSON library's message without its "[json.exception.parse_error.101] " tag.
std::string_view WithoutJsonErrorTag(std::string_view what);

}  // namespace support
