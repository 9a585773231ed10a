// The field table a document declares (key, member, written always or only
// when set, validation rule) and the walk over it that encoding, decoding,
// printing and validation share.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "quorsvc/models/any.h"
#include "quorsvc/models/validation.h"
#include "support/fixed_string.h"

namespace quorsvc::models {

// A text with a rule of its own (UUIDV4, CidrBlock, ...); a std::string in
// every other respect, so it converts both ways like a named string type.
struct TextValue : std::string {
  TextValue() = default;
  TextValue(std::string text) : std::string(std::move(text)) {}  // NOLINT: implicit on purpose
  TextValue(std::string_view text) : std::string(text) {}        // NOLINT
  TextValue(const char* text) : std::string(text) {}             // NOLINT
  const std::string& String() const { return *this; }
};

// ---- Field table -------------------------------------------------------

struct AlwaysTag {};
inline constexpr AlwaysTag kAlways{};

// No check.
struct NoCheck {};

// The member's own Validate, run when the member is not empty. A failure
// that has no name yet gets `name`; Check() passes failures on as reported
// (the nested composite stays unnamed inside its container's).
struct Check {
  constexpr Check() = default;
  constexpr explicit Check(std::string_view given) : name(given) {}
  std::string_view name;
};

// Validate of each present element of a list, in order; the first failure
// ends the walk. An unnamed failure of element i gets prefix + i; with no
// prefix it passes on as reported.
struct CheckEach {
  constexpr CheckEach() = default;
  constexpr explicit CheckEach(std::string_view given) : prefix(given) {}
  std::string_view prefix;
};

// A non-empty text member must be one of the values; a failure is called name.
struct OneOf {
  constexpr OneOf(const EnumValues& allowed, std::string_view given) : values(&allowed), name(given) {}
  const EnumValues* values;
  std::string_view name;
};

template <class R>
concept FieldRule = std::same_as<R, NoCheck> || std::same_as<R, Check> || std::same_as<R, CheckEach> ||
                    std::same_as<R, OneOf>;

template <class Doc, class M, class Rule>
struct Field {
  std::string_view name;  // member name, as printed
  std::string_view key;   // JSON key
  M Doc::*member;
  bool always;
  Rule rule;
};

template <class D, class M, FieldRule R = NoCheck>
constexpr Field<D, M, R> MakeField(std::string_view name, std::string_view key, M D::*member, R rule = {}) {
  return {name, key, member, false, rule};
}
template <class D, class M, FieldRule R = NoCheck>
constexpr Field<D, M, R> MakeField(std::string_view name, std::string_view key, M D::*member, AlwaysTag,
                                   R rule = {}) {
  return {name, key, member, true, rule};
}

template <class T>
concept Record = requires {
  T::Fields();
  T::kTypeName;
};

using support::FixedString;

// Calls visit(field) for each row of T's field table, in table order. A
// visit that returns a bool stops the walk by returning false; the result says
// whether the walk reached the end.
template <Record T, class Visit>
constexpr bool ForEachField(Visit&& visit) {
  return std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          if constexpr (std::is_void_v<decltype(visit(f))>) {
            visit(f);
            return true;
          } else {
            return static_cast<bool>(visit(f));
          }
        };
        return (one(field) && ...);
      },
      T::Fields());
}

template <class T>
inline constexpr bool IsSharedPtr = false;
template <class T>
inline constexpr bool IsSharedPtr<std::shared_ptr<T>> = true;

// ---- Emptiness: what an optional member leaves out ---------------------

inline bool IsEmpty(const std::string& v) { return v.empty(); }
inline bool IsEmpty(std::int64_t v) { return v == 0; }
inline bool IsEmpty(const Any& v) { return !v.has_value(); }
template <class T>
bool IsEmpty(const std::shared_ptr<T>& v) {
  return v == nullptr;
}
template <class E>
bool IsEmpty(const std::optional<std::vector<E>>& v) {
  return !v || v->empty();
}
template <class V>
bool IsEmpty(const std::map<std::string, V>& v) {
  return v.empty();
}

}  // namespace quorsvc::models
