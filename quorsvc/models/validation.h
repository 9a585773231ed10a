// What Validate reports: one failure per failing member, gathered into a
// composite per document, and the enumerations members are checked against.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"
#include "support/formats.h"

namespace quorsvc::models {

// One member that broke its rule. The name is the member's path from the
// document ("data.attributes.status"); a value type checked on its own has none
// until the member that holds it gives it one.
class ValidationError : public support::ErrorValue {
 public:
  ValidationError(std::string name, std::string in, std::string message);
  const std::string& Name() const { return name_; }
  const std::string& In() const { return in_; }  // always "body" here
  const std::string& Message() const { return message_; }
  std::string Error() const override;

 private:
  std::string name_, in_, message_;
};

// The failures of one document, in member order. A nested document's
// composite may sit inside its container's, named or not depending on the
// family's rule (see Check in document.h).
class CompositeValidationError : public support::ErrorValue {
 public:
  explicit CompositeValidationError(std::vector<support::Error> errors, std::string name = "");
  const std::string& Name() const { return name_; }
  const std::vector<support::Error>& Errors() const { return errors_; }
  std::string Error() const override;

 private:
  std::vector<support::Error> errors_;
  std::string name_;
};

// err with the given name when it is a validation failure without one;
// anything else (also an empty name) comes back unchanged.
support::Error NameIfUnnamed(const support::Error& err, std::string_view name);

// The allowed texts of an enumerated member, decoded once from a JSON array
// text such as ["enabled","disabled"]; the values keep the order of the text.
class EnumValues {
 public:
  // Ends the program when list is not a JSON array of strings: the texts are
  // constants of this program, covered by its tests.
  explicit EnumValues(std::string_view list);
  bool Contains(std::string_view value) const;
  const std::vector<std::string>& Values() const { return values_; }
  const std::string& Text() const { return text_; }

 private:
  std::vector<std::string> values_;
  std::string text_;
};

// Unless value is one of values: a failure called name, located in "body".
support::Error CheckEnum(std::string_view value, const EnumValues& values, std::string_view name = "");
// Unless value is of the named format: an unnamed failure located in "body".
support::Error CheckFormat(std::string_view value, std::string_view format, const support::FormatRegistry& formats);

}  // namespace quorsvc::models
