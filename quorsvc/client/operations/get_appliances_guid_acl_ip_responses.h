// Documented answers of GET /appliances/{guid}/acl/ip.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_acl_ip_get_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using GetAppliancesGUIDACLIPOK = Response<GetAppliancesGUIDACLIPRoute, 200, models::AppliancesGUIDACLIPGetResponse>;
using GetAppliancesGUIDACLIPBadRequest = Response<GetAppliancesGUIDACLIPRoute, 400, models::ErrorResponse>;
using GetAppliancesGUIDACLIPUnauthorized = Response<GetAppliancesGUIDACLIPRoute, 401, models::ErrorResponse>;
using GetAppliancesGUIDACLIPForbidden = Response<GetAppliancesGUIDACLIPRoute, 403, models::ErrorResponse>;
using GetAppliancesGUIDACLIPNotFound = Response<GetAppliancesGUIDACLIPRoute, 404, models::ErrorResponse>;

using GetAppliancesGUIDACLIPReader =
    Reader<GetAppliancesGUIDACLIPOK, GetAppliancesGUIDACLIPBadRequest, GetAppliancesGUIDACLIPUnauthorized,
           GetAppliancesGUIDACLIPForbidden, GetAppliancesGUIDACLIPNotFound>;

}  // namespace quorsvc::client::operations
