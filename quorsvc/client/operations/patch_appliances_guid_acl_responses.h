// Documented answers of PATCH /appliances/{guid}/acl.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// PatchAppliancesGUIDACLOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(PatchAppliancesGUIDACL);  // 400, 401, 403, 404

using PatchAppliancesGUIDACLReader =
    Reader<PatchAppliancesGUIDACLOK, QUORSVC_STANDARD_ERROR_TYPES(PatchAppliancesGUIDACL)>;

}  // namespace quorsvc::client::operations
