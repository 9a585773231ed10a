// A version-4 UUID text, as it appears in documents.
#pragma once

#include "quorsvc/models/document.h"

namespace quorsvc::models {

struct UUIDV4 : TextValue {
  using TextValue::TextValue;
  // The registry's uuid4 format; a failure has no name of its own.
  support::Error Validate(const support::FormatRegistry& formats) const {
    return CheckFormat(*this, support::kFormatUUIDV4, formats);
  }
};

}  // namespace quorsvc::models
