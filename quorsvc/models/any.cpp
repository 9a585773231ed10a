/*
 * Converts free-form JSON between text and a shared, immutable tree.
 */
#include "quorsvc/models/any.h"

#include <utility>

namespace quorsvc::models {

Any::Any(JsonValue value) {
  // Null is never stored, so Any(null) equals a default Any and has_value() is false.
  if (value.kind() != JsonValue::Kind::kNull) value_ = std::make_shared<const JsonValue>(std::move(value));
}

support::Result<Any> Any::Parse(std::string_view text) {
  JsonValue value;
  if (auto err = ParseJson(text, value)) return err;
  return Any(std::move(value));
}

std::string Any::JSON() const {
  if (!value_) return "null";
  std::string out;
  AppendJson(out, *value_);
  return out;
}

}  // namespace quorsvc::models
