// Documented answers of POST /appliances.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// PostAppliancesCreated, the answer a success returns, is declared in declarations.h.
using PostAppliancesBadRequest = Response<PostAppliancesRoute, 400, models::ErrorResponse>;
using PostAppliancesConflict = Response<PostAppliancesRoute, 409, models::ErrorResponse>;
using PostAppliancesDefault = DefaultResponse<PostAppliancesRoute, models::ErrorResponse>;

using PostAppliancesReader =
    Reader<PostAppliancesCreated, PostAppliancesBadRequest, PostAppliancesConflict, PostAppliancesDefault>;

}  // namespace quorsvc::client::operations
