// Documented answers of DELETE /appliances/{guid}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_delete_guid_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using DeleteAppliancesGUIDOK = Response<DeleteAppliancesGUIDRoute, 200, models::AppliancesDeleteGUIDResponse>;
using DeleteAppliancesGUIDBadRequest = Response<DeleteAppliancesGUIDRoute, 400, models::ErrorResponse>;
using DeleteAppliancesGUIDUnauthorized = Response<DeleteAppliancesGUIDRoute, 401, models::ErrorResponse>;
using DeleteAppliancesGUIDForbidden = Response<DeleteAppliancesGUIDRoute, 403, models::ErrorResponse>;
using DeleteAppliancesGUIDNotFound = Response<DeleteAppliancesGUIDRoute, 404, models::ErrorResponse>;

using DeleteAppliancesGUIDReader =
    Reader<DeleteAppliancesGUIDOK, DeleteAppliancesGUIDBadRequest, DeleteAppliancesGUIDUnauthorized,
           DeleteAppliancesGUIDForbidden, DeleteAppliancesGUIDNotFound>;

}  // namespace quorsvc::client::operations
