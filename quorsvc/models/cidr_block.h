// An IPv4 CIDR block text ("198.51.100.1/24", or an address alone).
#pragma once

#include "quorsvc/models/document.h"

namespace quorsvc::models {

struct CidrBlock : TextValue {
  using TextValue::TextValue;
  // The registry's cidr-block format; a failure has no name of its own.
  support::Error Validate(const support::FormatRegistry& formats) const {
    return CheckFormat(*this, support::kFormatCidrBlock, formats);
  }
};

}  // namespace quorsvc::models
