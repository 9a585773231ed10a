// The machinery every wire document shares. A document declares its members
// once, in a field table (JSON key, member, written always or only when set,
// validation rule); encoding, decoding, validation and printing are derived
// from that table here. Adding a document takes a struct like this one:
//
//   struct ThingData {
//     std::shared_ptr<ThingAttributes> Attributes{};
//     UUIDV4 ID{};
//     std::string Type{};
//
//     static constexpr auto Fields() {
//       return std::tuple{
//           QUORSVC_FIELD(Attributes, "attributes", Check("data.attributes")),
//           QUORSVC_FIELD(ID, "id", Check("data.id")),   // UUIDV4's own rule
//           QUORSVC_FIELD(Type, "type", OneOf(kThingTypeValues, "data.type")),
//       };
//     }
//     QUORSVC_DOCUMENT(ThingData);  // Validate, MarshalBinary, UnmarshalBinary
//   };
//
// QUORSVC_DOCUMENT comes last: its methods need the table's type, which C++
// knows only once the body of Fields has been read.
//
// The common top-level shapes ({data} and {data, links}) are declared in one
// line each with the templates of envelope.h.
// Members are written in table order; pass kAlways before the rule for a member
// that is written even when empty (lists: a missing one as null). Member kinds:
// std::string and the value types (TextValue), std::int64_t, Any,
// std::shared_ptr<Document>, std::optional<std::vector<...>>, Links.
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
#include <utility>
#include <vector>

#include "quorsvc/models/any.h"
#include "quorsvc/models/json.h"
#include "quorsvc/models/validation.h"
#include "support/error.h"
#include "support/formats.h"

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

// A text usable as a template argument, for documents declared by a template
// (see envelope.h) that still need a name of their own.
template <std::size_t N>
struct FixedString {
  constexpr FixedString(const char (&s)[N]) {  // NOLINT: implicit, so "text" can be the argument
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
  char text[N];
};

// Declares a document's Validate, MarshalBinary and UnmarshalBinary.
#define QUORSVC_DOCUMENT(Type) QUORSVC_DOCUMENT_NAMED(Type, #Type)
#define QUORSVC_DOCUMENT_NAMED(Type, name)                                                                 \
  static constexpr std::string_view kTypeName = name;                                                      \
  /* Nothing when valid, else a CompositeValidationError of the failing members, in member order. */      \
  ::support::Error Validate(const ::support::FormatRegistry& formats) const {                              \
    return ::quorsvc::models::ValidateFields(*this, formats);                                              \
  }                                                                                                        \
  /* The JSON text; never fails (see the free MarshalBinary for an absent document). */                   \
  ::support::Result<std::string> MarshalBinary() const { return ::quorsvc::models::Encode(*this); }        \
  /* Decodes into a fresh document; takes it over only on success. */                                     \
  ::support::Error UnmarshalBinary(std::string_view data) { return ::quorsvc::models::Decode(data, *this); } \
  using Self = Type

// One row of a field table: member, JSON key, then optionally kAlways and a rule.
#define QUORSVC_FIELD(member, key, ...) \
  ::quorsvc::models::MakeField(#member, key, &Self::member __VA_OPT__(, ) __VA_ARGS__)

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

// ---- Encoding ----------------------------------------------------------

struct Encoder {
  std::string out;
};

void EncodeValue(Encoder& e, const std::string& v);
void EncodeValue(Encoder& e, std::int64_t v);
void EncodeValue(Encoder& e, const Any& v);
template <class T>
void EncodeValue(Encoder& e, const std::shared_ptr<T>& v);
template <class E>
void EncodeValue(Encoder& e, const std::optional<std::vector<E>>& v);
template <class V>
void EncodeValue(Encoder& e, const std::map<std::string, V>& v);
template <Record T>
void EncodeValue(Encoder& e, const T& doc);

template <class T>
void EncodeValue(Encoder& e, const std::shared_ptr<T>& v) {
  if (v) {
    EncodeValue(e, *v);
  } else {
    e.out += "null";
  }
}

template <class E>
void EncodeValue(Encoder& e, const std::optional<std::vector<E>>& v) {
  if (!v) {
    e.out += "null";
    return;
  }
  e.out += '[';
  for (std::size_t i = 0; i < v->size(); ++i) {
    if (i > 0) e.out += ',';
    EncodeValue(e, (*v)[i]);
  }
  e.out += ']';
}

template <class V>
void EncodeValue(Encoder& e, const std::map<std::string, V>& v) {
  e.out += '{';
  bool first = true;
  for (const auto& [key, value] : v) {
    if (!first) e.out += ',';
    first = false;
    AppendJsonString(e.out, key);
    e.out += ':';
    EncodeValue(e, value);
  }
  e.out += '}';
}

template <Record T>
void EncodeValue(Encoder& e, const T& doc) {
  e.out += '{';
  bool first = true;
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          const auto& value = doc.*f.member;
          if (!f.always && IsEmpty(value)) return;
          if (!first) e.out += ',';
          first = false;
          AppendJsonString(e.out, f.key);
          e.out += ':';
          EncodeValue(e, value);
        };
        (one(field), ...);
      },
      T::Fields());
  e.out += '}';
}

// ---- Decoding ----------------------------------------------------------

// Where in the document the decoder is, for error texts.
class Decoder {
 public:
  explicit Decoder(std::string_view root) : root_(root) {}
  void Push(std::string_view key) { path_.push_back({key, 0, false}); }
  void Push(std::size_t index) { path_.push_back({{}, index, true}); }
  void Pop() { path_.pop_back(); }
  // "cannot decode <kind> into member "<path>" of type <want>".
  support::Error Mismatch(const JsonValue& got, std::string_view want) const;

 private:
  struct Step {
    std::string_view key;
    std::size_t index;
    bool is_index;
  };
  std::string_view root_;
  std::vector<Step> path_;
};

support::Error DecodeInto(Decoder& d, JsonValue& v, std::string& out);
support::Error DecodeInto(Decoder& d, JsonValue& v, std::int64_t& out);
support::Error DecodeInto(Decoder& d, JsonValue& v, Any& out);
template <class T>
support::Error DecodeInto(Decoder& d, JsonValue& v, std::shared_ptr<T>& out);
template <class E>
support::Error DecodeInto(Decoder& d, JsonValue& v, std::optional<std::vector<E>>& out);
template <class V>
support::Error DecodeInto(Decoder& d, JsonValue& v, std::map<std::string, V>& out);
template <Record T>
support::Error DecodeInto(Decoder& d, JsonValue& v, T& out);

// JSON null leaves out as it is; anything else must fit out's kind.
template <class T>
support::Error DecodeValue(Decoder& d, JsonValue& v, T& out) {
  if (v.kind() == JsonValue::Kind::kNull) return nullptr;
  return DecodeInto(d, v, out);
}

template <class T>
support::Error DecodeInto(Decoder& d, JsonValue& v, std::shared_ptr<T>& out) {
  auto fresh = std::make_shared<T>();
  if (auto err = DecodeInto(d, v, *fresh)) return err;
  out = std::move(fresh);
  return nullptr;
}

template <class E>
support::Error DecodeInto(Decoder& d, JsonValue& v, std::optional<std::vector<E>>& out) {
  if (v.kind() != JsonValue::Kind::kArray) return d.Mismatch(v, "array");
  std::vector<E> items(v.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    d.Push(i);
    auto err = DecodeValue(d, v.item(i), items[i]);
    d.Pop();
    if (err) return err;
  }
  out = std::move(items);
  return nullptr;
}

template <class V>
support::Error DecodeInto(Decoder& d, JsonValue& v, std::map<std::string, V>& out) {
  if (v.kind() != JsonValue::Kind::kObject) return d.Mismatch(v, "object");
  for (std::size_t i = 0; i < v.size(); ++i) {
    V value{};
    d.Push(v.key(i));
    auto err = DecodeValue(d, v.item(i), value);
    d.Pop();
    if (err) return err;
    out[v.key(i)] = std::move(value);  // a repeated key: the last one wins
  }
  return nullptr;
}

template <Record T>
support::Error DecodeInto(Decoder& d, JsonValue& v, T& out) {
  if (v.kind() != JsonValue::Kind::kObject) return d.Mismatch(v, "object");
  support::Error err;
  for (std::size_t i = 0; i < v.size() && !err; ++i) {
    const std::string& key = v.key(i);
    std::apply(
        [&](const auto&... field) {
          auto one = [&](const auto& f) {
            if (f.key != key) return false;
            d.Push(f.key);
            err = DecodeValue(d, v.item(i), out.*f.member);
            d.Pop();
            return true;
          };
          static_cast<void>((one(field) || ...));  // an unknown key matches no field: skipped
        },
        T::Fields());
  }
  return err;
}

// ---- Printing (the %+v record form) ------------------------------------

struct Printer {
  std::string out;
};

void PrintValue(Printer& p, const std::string& v);  // raw, unquoted
void PrintValue(Printer& p, std::int64_t v);
void PrintValue(Printer& p, const Any& v);  // its JSON text, or <nil>
template <class T>
void PrintValue(Printer& p, const std::shared_ptr<T>& v);
template <class E>
void PrintValue(Printer& p, const std::optional<std::vector<E>>& v);
template <class V>
void PrintValue(Printer& p, const std::map<std::string, V>& v);
template <Record T>
void PrintValue(Printer& p, const T& doc);

template <class T>
void PrintValue(Printer& p, const std::shared_ptr<T>& v) {
  if (!v) {
    p.out += "<nil>";
    return;
  }
  p.out += '&';
  PrintValue(p, *v);
}

// A missing list prints like an empty one.
template <class E>
void PrintValue(Printer& p, const std::optional<std::vector<E>>& v) {
  p.out += '[';
  if (v) {
    for (std::size_t i = 0; i < v->size(); ++i) {
      if (i > 0) p.out += ' ';
      PrintValue(p, (*v)[i]);
    }
  }
  p.out += ']';
}

template <class V>
void PrintValue(Printer& p, const std::map<std::string, V>& v) {
  p.out += "map[";
  bool first = true;
  for (const auto& [key, value] : v) {
    if (!first) p.out += ' ';
    first = false;
    p.out += key;
    p.out += ':';
    PrintValue(p, value);
  }
  p.out += ']';
}

template <Record T>
void PrintValue(Printer& p, const T& doc) {
  p.out += '{';
  bool first = true;
  std::apply(
      [&](const auto&... field) {
        auto one = [&](const auto& f) {
          if (!first) p.out += ' ';
          first = false;
          p.out += f.name;
          p.out += ':';
          PrintValue(p, doc.*f.member);
        };
        (one(field), ...);
      },
      T::Fields());
  p.out += '}';
}

// ---- Validation --------------------------------------------------------

template <class T>
support::Error ValidateOne(const std::shared_ptr<T>& v, const support::FormatRegistry& formats) {
  return v->Validate(formats);
}
template <class T>
support::Error ValidateOne(const T& v, const support::FormatRegistry& formats) {
  return v.Validate(formats);
}

template <class M>
void ApplyRule(const NoCheck&, const M&, const support::FormatRegistry&, std::vector<support::Error>&) {}

template <class M>
void ApplyRule(const OneOf& rule, const M& value, const support::FormatRegistry&,
               std::vector<support::Error>& failures) {
  if (value.empty()) return;
  if (auto err = CheckEnum(value, *rule.values, rule.name)) failures.push_back(std::move(err));
}

template <class M>
void ApplyRule(const Check& rule, const M& value, const support::FormatRegistry& formats,
               std::vector<support::Error>& failures) {
  if (IsEmpty(value)) return;
  if (auto err = ValidateOne(value, formats)) failures.push_back(NameIfUnnamed(err, rule.name));
}

template <class E>
void ApplyRule(const CheckEach& rule, const std::optional<std::vector<E>>& list,
               const support::FormatRegistry& formats, std::vector<support::Error>& failures) {
  if (!list) return;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const E& element = (*list)[i];
    if constexpr (IsSharedPtr<E>) {
      if (element == nullptr) continue;  // a missing element is skipped
    }
    if (auto err = ValidateOne(element, formats)) {
      failures.push_back(rule.prefix.empty() ? err : NameIfUnnamed(err, std::string(rule.prefix) + std::to_string(i)));
      return;
    }
  }
}

template <Record T>
support::Error ValidateFields(const T& doc, const support::FormatRegistry& formats) {
  std::vector<support::Error> failures;
  std::apply([&](const auto&... field) { (ApplyRule(field.rule, doc.*field.member, formats, failures), ...); },
             T::Fields());
  if (failures.empty()) return nullptr;
  return std::make_shared<const CompositeValidationError>(std::move(failures));
}

// ---- What the other layers call ----------------------------------------

template <class T>
constexpr std::string_view TypeNameOf() {
  if constexpr (IsSharedPtr<T>) {
    return TypeNameOf<typename T::element_type>();
  } else if constexpr (Record<T>) {
    return T::kTypeName;
  } else if constexpr (std::same_as<T, Any>) {
    return "Any";
  } else {
    return "value";
  }
}

// ---- Shape: what the reader keeps for a document ----------------------

const JsonShape& ShapeFor(const std::string*);
const JsonShape& ShapeFor(const std::int64_t*);
const JsonShape& ShapeFor(const Any*);
template <class T>
const JsonShape& ShapeFor(const std::shared_ptr<T>*);
template <class E>
const JsonShape& ShapeFor(const std::optional<std::vector<E>>*);
template <class V>
const JsonShape& ShapeFor(const std::map<std::string, V>*);
template <Record T>
const JsonShape& ShapeFor(const T*);

// The shape of values decoded into a T (a pointer only picks the overload).
template <class T>
const JsonShape& ShapeOf() {
  return ShapeFor(static_cast<const T*>(nullptr));
}

template <class T>
const JsonShape& ShapeFor(const std::shared_ptr<T>*) {
  return ShapeOf<T>();
}

template <class E>
const JsonShape& ShapeFor(const std::optional<std::vector<E>>*) {
  static const JsonShape shape{JsonShape::Kind::kArray, {}, &ShapeOf<E>()};
  return shape;
}

template <class V>
const JsonShape& ShapeFor(const std::map<std::string, V>*) {
  static const JsonShape shape{JsonShape::Kind::kMap, {}, &ShapeOf<V>()};
  return shape;
}

template <Record T>
const JsonShape& ShapeFor(const T*) {
  static const JsonShape shape = [] {
    JsonShape s{JsonShape::Kind::kObject, {}, nullptr};
    std::apply(
        [&](const auto&... field) {
          (s.members.emplace_back(field.key, &ShapeOf<std::remove_cvref_t<decltype(T{}.*field.member)>>()), ...);
        },
        T::Fields());
    return s;
  }();
  return shape;
}

// Decodes the first JSON value of json into out, which is replaced only on
// success. A body without any value gives support::ErrEOF(); unknown keys are
// ignored (never built); JSON null or a missing key leaves a member empty; a
// value of the wrong kind is an error naming the member; text after the value
// is ignored.
template <class T>
support::Error Decode(std::string_view json, T& out) {
  JsonValue value;
  if (auto err = ParseJson(json, value, ShapeOf<T>())) return err;
  T fresh{};
  Decoder decoder(TypeNameOf<T>());
  if (auto err = DecodeValue(decoder, value, fresh)) return err;
  out = std::move(fresh);
  return nullptr;
}

// Compact JSON text: members in table order, optional empty ones left out.
template <class T>
std::string Encode(const T& value) {
  Encoder e;
  EncodeValue(e, value);
  return std::move(e.out);
}

// The %+v form: {Name:value ...}, a reference as &{...} or <nil>, lists as
// [a b], maps as map[k:v] (sorted), texts raw, free-form values as JSON.
template <class T>
std::string Print(const T& value) {
  Printer p;
  PrintValue(p, value);
  return std::move(p.out);
}

// MarshalBinary of a document that may be absent: no bytes and no error then.
template <Record T>
support::Result<std::string> MarshalBinary(const T* doc) {
  if (doc == nullptr) return std::string();
  return doc->MarshalBinary();
}
template <Record T>
support::Result<std::string> MarshalBinary(const std::shared_ptr<T>& doc) {
  return MarshalBinary(doc.get());
}

}  // namespace quorsvc::models
