// A free-form JSON value: either nothing, or any JSON value kept exactly as it
// was read (member order and number texts included) and written back unchanged.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "quorsvc/models/json.h"
#include "support/error.h"

namespace quorsvc::models {

class Any {
 public:
  Any() = default;  // nothing
  explicit Any(JsonValue value);

  // The JSON value of text; JSON null gives nothing, a blank text EndOfInput().
  static support::Result<Any> Parse(std::string_view text);

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  // The value, or null when there is nothing.
  const JsonValue* value() const { return value_.get(); }
  // Compact JSON text; "null" when there is nothing.
  std::string JSON() const;

  friend bool operator==(const Any& a, const Any& b) { return a.JSON() == b.JSON(); }

 private:
  // Shared and immutable, so copies are cheap and never walk the tree.
  std::shared_ptr<const JsonValue> value_;
};

}  // namespace quorsvc::models
