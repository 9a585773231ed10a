// Documented answers of GET /appliances/{guid}/acl/ip.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// GetAppliancesGUIDACLIPOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(GetAppliancesGUIDACLIP);  // 400, 401, 403, 404

using GetAppliancesGUIDACLIPReader =
    Reader<GetAppliancesGUIDACLIPOK, QUORSVC_STANDARD_ERROR_TYPES(GetAppliancesGUIDACLIP)>;

}  // namespace quorsvc::client::operations
