// Documented answers of PUT /appliances/{guid}/acl/ip.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// PutAppliancesGUIDACLIPOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(PutAppliancesGUIDACLIP);  // 400, 401, 403, 404

using PutAppliancesGUIDACLIPReader =
    Reader<PutAppliancesGUIDACLIPOK, QUORSVC_STANDARD_ERROR_TYPES(PutAppliancesGUIDACLIP)>;

}  // namespace quorsvc::client::operations
