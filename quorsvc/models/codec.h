// JSON for documents: encoding in table order, decoding that keeps only the
// members a document declares, and the shapes the reader is given for that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quorsvc/models/any.h"
#include "quorsvc/models/field_table.h"
#include "quorsvc/models/json.h"
#include "support/error.h"

namespace quorsvc::models {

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
  ForEachField<T>([&](const auto& f) {
    const auto& value = doc.*f.member;
    if (!f.always && IsEmpty(value)) return;
    if (!first) e.out += ',';
    first = false;
    AppendJsonString(e.out, f.key);
    e.out += ':';
    EncodeValue(e, value);
  });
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
    // The first field with the key takes the value; an unknown key matches none.
    ForEachField<T>([&](const auto& f) {
      if (f.key != key) return true;
      d.Push(f.key);
      err = DecodeValue(d, v.item(i), out.*f.member);
      d.Pop();
      return false;
    });
  }
  return err;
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
    ForEachField<T>([&](const auto& f) {
      s.members.emplace_back(f.key, &ShapeOf<std::remove_cvref_t<decltype(T{}.*f.member)>>());
    });
    return s;
  }();
  return shape;
}

// Decodes the first JSON value of json into out, which is replaced only on
// success. A body without any value gives support::EndOfInput(); unknown keys are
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
