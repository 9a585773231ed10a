// Documented answers of GET /appliances/{guid}/acl.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_acl_get_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using GetAppliancesGUIDACLOK = Response<GetAppliancesGUIDACLRoute, 200, models::AppliancesGUIDACLGetResponse>;
using GetAppliancesGUIDACLBadRequest = Response<GetAppliancesGUIDACLRoute, 400, models::ErrorResponse>;
using GetAppliancesGUIDACLUnauthorized = Response<GetAppliancesGUIDACLRoute, 401, models::ErrorResponse>;
using GetAppliancesGUIDACLForbidden = Response<GetAppliancesGUIDACLRoute, 403, models::ErrorResponse>;
using GetAppliancesGUIDACLNotFound = Response<GetAppliancesGUIDACLRoute, 404, models::ErrorResponse>;

using GetAppliancesGUIDACLReader =
    Reader<GetAppliancesGUIDACLOK, GetAppliancesGUIDACLBadRequest, GetAppliancesGUIDACLUnauthorized,
           GetAppliancesGUIDACLForbidden, GetAppliancesGUIDACLNotFound>;

}  // namespace quorsvc::client::operations
