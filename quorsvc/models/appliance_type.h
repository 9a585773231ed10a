// A second, stand-alone appliance type name that no document member uses; it
// checks like AppliancesType.
#pragma once

#include "quorsvc/models/document.h"
#include "quorsvc/models/enumerations.h"

namespace quorsvc::models {

struct ApplianceType : TextValue {
  using TextValue::TextValue;
  support::Error Validate(const support::FormatRegistry&) const { return CheckEnum(*this, kApplianceTypeValues); }
};

}  // namespace quorsvc::models
