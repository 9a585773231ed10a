/*
 * Handles the leaf kinds of a document, namely text, 64-bit integers and free-form values: writing
 * them as JSON, decoding them, printing them and giving the reader their shape. The recursive
 * templates of codec.h walk records, lists and maps and end in these overloads. When a value has
 * the wrong kind, Mismatch builds the error from the path those templates push and pop on their
 * way.
 */
#include "quorsvc/models/document.h"

#include <charconv>

namespace quorsvc::models {

void EncodeValue(Encoder& e, const std::string& v) { AppendJsonString(e.out, v); }

void EncodeValue(Encoder& e, std::int64_t v) { e.out += std::to_string(v); }

void EncodeValue(Encoder& e, const Any& v) {
  if (v.value() != nullptr) {
    AppendJson(e.out, *v.value());
  } else {
    e.out += "null";
  }
}

support::Error Decoder::Mismatch(const JsonValue& got, std::string_view want) const {
  std::string what(KindName(got.kind()));
  if (got.kind() == JsonValue::Kind::kNumber) what += " " + QuoteForMessage(got.text(), 40);
  if (path_.empty()) {
    return support::NewError("cannot decode " + what + " into " + std::string(root_) + " of type " +
                             std::string(want));
  }
  std::string path;
  // Names and list indexes join with dots: a text status in the first error object is reported as
  // member "errors.0.status" of ErrorResponse.
  for (const Step& step : path_) {
    if (!path.empty()) path += '.';
    if (step.is_index) {
      path += std::to_string(step.index);
    } else {
      path += step.key;
    }
  }
  return support::NewError("cannot decode " + what + " into member " + QuoteForMessage(path, 200) + " of " +
                           std::string(root_) + " of type " + std::string(want));
}

namespace {
// Names no members or elements, so an object sent for a text member is kept without its contents,
// yet still fails on its kind.
const JsonShape kScalarShape{JsonShape::Kind::kScalar, {}, nullptr};
}  // namespace

const JsonShape& ShapeFor(const std::string*) { return kScalarShape; }
const JsonShape& ShapeFor(const std::int64_t*) { return kScalarShape; }
const JsonShape& ShapeFor(const Any*) { return JsonShape::Anything(); }

support::Error DecodeInto(Decoder& d, JsonValue& v, std::string& out) {
  if (v.kind() != JsonValue::Kind::kString) return d.Mismatch(v, "string");
  out = std::move(v.text());
  return nullptr;
}

// Only an integer literal that fits: 1.0, 1e2 and 2^63 are refused, never rounded or wrapped.
support::Error DecodeInto(Decoder& d, JsonValue& v, std::int64_t& out) {
  if (v.kind() != JsonValue::Kind::kNumber) return d.Mismatch(v, "int64");
  const std::string& text = v.text();
  std::int64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars stops at the dot of 1.0, short of the end, and reports 9223372036854775808 as out
  // of range through ec; hence both tests.
  if (ec != std::errc() || end != text.data() + text.size()) return d.Mismatch(v, "int64");
  out = n;
  return nullptr;
}

support::Error DecodeInto(Decoder&, JsonValue& v, Any& out) {
  out = Any(std::move(v));
  return nullptr;
}

void PrintValue(Printer& p, const std::string& v) { p.out += v; }

void PrintValue(Printer& p, std::int64_t v) { p.out += std::to_string(v); }

void PrintValue(Printer& p, const Any& v) { p.out += v.has_value() ? v.JSON() : "<nil>"; }

}  // namespace quorsvc::models
