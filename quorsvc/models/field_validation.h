// Validate of a document: each member's rule from its field table, failures
// gathered in member order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorsvc/models/field_table.h"
#include "quorsvc/models/validation.h"
#include "support/error.h"
#include "support/formats.h"

namespace quorsvc::models {

// ---- Validation --------------------------------------------------------

template <class T>
support::Error ValidateOne(const std::shared_ptr<T>& v, const support::FormatRegistry& formats) {
  // Dereferences without a test, so callers must drop null pointers first: Check does it through
  // IsEmpty, CheckEach with its own nullptr test.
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
  // No rule makes a member required: empty text passes here, and a caller that needs a value must
  // test for it.
  if (value.empty()) return;
  if (auto err = CheckEnum(value, *rule.values, rule.name)) failures.push_back(std::move(err));
}

template <class M>
void ApplyRule(const Check& rule, const M& value, const support::FormatRegistry& formats,
               std::vector<support::Error>& failures) {
  if (IsEmpty(value)) return;
  // An unnamed failure, such as that of AppliancesType, becomes "data.type" here; one that already
  // has a name keeps it.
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
      // With prefix "errors." a failing third element is named "errors.2", as indexes start at 0.
      failures.push_back(rule.prefix.empty() ? err : NameIfUnnamed(err, std::string(rule.prefix) + std::to_string(i)));
      // Stopping here means a list adds at most one failure, however many elements are bad.
      return;
    }
  }
}

template <Record T>
support::Error ValidateFields(const T& doc, const support::FormatRegistry& formats) {
  std::vector<support::Error> failures;
  // The visitor returns nothing, so ForEachField never stops early and one call reports the
  // failures of all members.
  ForEachField<T>([&](const auto& f) { ApplyRule(f.rule, doc.*f.member, formats, failures); });
  // Null means valid, so an empty composite must not be returned: callers would take it for a
  // failure.
  if (failures.empty()) return nullptr;
  return std::make_shared<const CompositeValidationError>(std::move(failures));
}

}  // namespace quorsvc::models
