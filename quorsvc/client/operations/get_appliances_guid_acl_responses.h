// Documented answers of GET /appliances/{guid}/acl.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// GetAppliancesGUIDACLOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(GetAppliancesGUIDACL);  // 400, 401, 403, 404

using GetAppliancesGUIDACLReader = Reader<GetAppliancesGUIDACLOK, QUORSVC_STANDARD_ERROR_TYPES(GetAppliancesGUIDACL)>;

}  // namespace quorsvc::client::operations
