// DELETE /appliances/{guid}: the answer, free-form.
#pragma once

#include "quorsvc/models/any.h"

namespace quorsvc::models {

using AppliancesDeleteGUIDResponse = Any;

}  // namespace quorsvc::models
