// Documented answers of GET /appliances/{guid}/acl/ip.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_acl_ip_get_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using GetAppliancesGUIDACLIPOK = Response<GetAppliancesGUIDACLIPRoute, 200, models::AppliancesGUIDACLIPGetResponse>;
QUORSVC_STANDARD_ERRORS(GetAppliancesGUIDACLIP);  // 400, 401, 403, 404

using GetAppliancesGUIDACLIPReader =
    Reader<GetAppliancesGUIDACLIPOK, QUORSVC_STANDARD_ERROR_TYPES(GetAppliancesGUIDACLIP)>;

}  // namespace quorsvc::client::operations
