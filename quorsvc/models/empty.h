// The free-form body of endpoints that send or return nothing in particular.
#pragma once

#include "quorsvc/models/any.h"

namespace quorsvc::models {

using Empty = Any;

}  // namespace quorsvc::models
