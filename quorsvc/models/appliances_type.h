// The type name of appliance resource objects: "appliance" and nothing else.
#pragma once

#include "quorsvc/models/document.h"
#include "quorsvc/models/enumerations.h"

namespace quorsvc::models {

struct AppliancesType : TextValue {
  using TextValue::TextValue;
  // Exact match; a failure has no name of its own.
  support::Error Validate(const support::FormatRegistry&) const { return CheckEnum(*this, kApplianceTypeValues); }
};

}  // namespace quorsvc::models
