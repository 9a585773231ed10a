/*
 * Builds the failures that document checks report and turns them into text. CheckEnum and
 * CheckFormat return null for a good value and a leaf failure otherwise; composites hold such
 * leaves or further composites, and NameIfUnnamed puts a member's name on a nameless one. Failures
 * are shared as const objects, so naming one makes a new object and leaves the old as it was.
 */
#include "quorsvc/models/validation.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "quorsvc/models/json.h"

namespace quorsvc::models {

ValidationError::ValidationError(std::string name, std::string in, std::string message)
    : name_(std::move(name)), in_(std::move(in)), message_(std::move(message)) {}

// A failure named "status" in "body" reads "status in body ..." before its message; without a name
// the location is dropped too.
std::string ValidationError::Error() const {
  if (name_.empty()) return message_;
  return name_ + " in " + in_ + " " + message_;
}

CompositeValidationError::CompositeValidationError(std::vector<support::Error> errors, std::string name)
    : errors_(std::move(errors)), name_(std::move(name)) {}

std::string CompositeValidationError::Error() const {
  std::string out = name_.empty() ? "validation failure list:" : name_ + ": validation failure list:";
  for (const auto& err : errors_) {
    // A nested composite brings its own heading and lines along; null entries are skipped.
    if (err) out += "\n" + err->Error();
  }
  return out;
}

support::Error NameIfUnnamed(const support::Error& err, std::string_view name) {
  if (name.empty()) return err;
  if (auto leaf = support::As<ValidationError>(err); leaf && leaf->Name().empty()) {
    return std::make_shared<const ValidationError>(std::string(name), leaf->In(), leaf->Message());
  }
  // Only the list itself gets the name: the failures inside it are handed over as they are, even
  // nameless ones.
  if (auto list = support::As<CompositeValidationError>(err); list && list->Name().empty()) {
    return std::make_shared<const CompositeValidationError>(list->Errors(), std::string(name));
  }
  return err;
}

EnumValues::EnumValues(std::string_view list) : text_(list) {
  JsonValue parsed;
  bool ok = !ParseJson(list, parsed) && parsed.kind() == JsonValue::Kind::kArray;
  // The first element that is no string clears ok and ends the loop; an empty array passes and
  // then allows no value.
  for (std::size_t i = 0; ok && i < parsed.size(); ++i) {
    ok = parsed.item(i).kind() == JsonValue::Kind::kString;
    if (ok) values_.push_back(parsed.item(i).text());
  }
  if (!ok) {
    std::fprintf(stderr, "quorctl: enumeration %.*s is not a JSON list of texts\n", static_cast<int>(list.size()),
                 list.data());
    std::abort();
  }
}

bool EnumValues::Contains(std::string_view value) const {
  for (const auto& v : values_) {
    if (v == value) return true;
  }
  return false;
}

support::Error CheckEnum(std::string_view value, const EnumValues& values, std::string_view name) {
  if (values.Contains(value)) return nullptr;
  return std::make_shared<const ValidationError>(std::string(name), "body",
                                                 "should be one of " + values.Text() + ", got " + QuoteForMessage(value));
}

support::Error CheckFormat(std::string_view value, std::string_view format, const support::FormatRegistry& formats) {
  if (formats.Validates(format, value)) return nullptr;
  // Tells a value that misses its format from a format name the registry does not hold.
  std::string message = formats.Contains(format) ? "must be of type " + std::string(format)
                                                 : "has format " + std::string(format) + ", which is not registered";
  return std::make_shared<const ValidationError>("", "body", message + ": " + QuoteForMessage(value));
}

}  // namespace quorsvc::models
