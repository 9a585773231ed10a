// POST /appliances/{guid}/authtoken: the free-form request body and the
// answer with the appliance's new token.
#pragma once

#include <memory>

#include "quorsvc/models/any.h"
#include "quorsvc/models/appliances_model.h"
#include "quorsvc/models/envelope.h"

namespace quorsvc::models {

using AppliancesGUIDAuthtokenPostRequest = Any;

using AppliancesGUIDAuthtokenPostResponse =
    DataWithLinks<"AppliancesGUIDAuthtokenPostResponse", AppliancesModel>;

}  // namespace quorsvc::models
