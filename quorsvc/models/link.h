// A link (a URL text) and the "links" map of documents and resource objects.
#pragma once

#include <map>
#include <string>

#include "quorsvc/models/document.h"

namespace quorsvc::models {

struct Link : TextValue {
  using TextValue::TextValue;
  support::Error Validate(const support::FormatRegistry&) const { return nullptr; }
};

// Link name to link; written with sorted keys, left out when empty.
struct Links : std::map<std::string, Link> {
  using map::map;
  support::Error Validate(const support::FormatRegistry&) const { return nullptr; }
};

}  // namespace quorsvc::models
