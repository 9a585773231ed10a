// Documented answers of GET /appliances/{guid}/acl.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_acl_get_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using GetAppliancesGUIDACLOK = Response<GetAppliancesGUIDACLRoute, 200, models::AppliancesGUIDACLGetResponse>;
QUORSVC_STANDARD_ERRORS(GetAppliancesGUIDACL);  // 400, 401, 403, 404

using GetAppliancesGUIDACLReader = Reader<GetAppliancesGUIDACLOK, QUORSVC_STANDARD_ERROR_TYPES(GetAppliancesGUIDACL)>;

}  // namespace quorsvc::client::operations
