// A date-time text; shown as received, never checked.
#pragma once

#include "quorsvc/models/document.h"

namespace quorsvc::models {

struct DateTime : TextValue {
  using TextValue::TextValue;
  support::Error Validate(const support::FormatRegistry&) const { return nullptr; }
};

}  // namespace quorsvc::models
