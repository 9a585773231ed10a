// Documented answers of GET /appliances/{guid}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_get_guid_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using GetAppliancesGUIDOK = Response<GetAppliancesGUIDRoute, 200, models::AppliancesGetGUIDResponse>;
using GetAppliancesGUIDBadRequest = Response<GetAppliancesGUIDRoute, 400, models::ErrorResponse>;
using GetAppliancesGUIDUnauthorized = Response<GetAppliancesGUIDRoute, 401, models::ErrorResponse>;
using GetAppliancesGUIDForbidden = Response<GetAppliancesGUIDRoute, 403, models::ErrorResponse>;
using GetAppliancesGUIDNotFound = Response<GetAppliancesGUIDRoute, 404, models::ErrorResponse>;

using GetAppliancesGUIDReader = Reader<GetAppliancesGUIDOK, GetAppliancesGUIDBadRequest, GetAppliancesGUIDUnauthorized,
                                       GetAppliancesGUIDForbidden, GetAppliancesGUIDNotFound>;

}  // namespace quorsvc::client::operations
