// GET /appliances/{guid}: one appliance.
#pragma once

#include <memory>

#include "quorsvc/models/appliances_model.h"
#include "quorsvc/models/envelope.h"

namespace quorsvc::models {

using AppliancesGetGUIDResponse = DataOnly<"AppliancesGetGUIDResponse", AppliancesModel>;

}  // namespace quorsvc::models
