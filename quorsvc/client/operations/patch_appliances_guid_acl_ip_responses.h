// Documented answers of PATCH /appliances/{guid}/acl/ip.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// No success type is declared here, so the Reader below lists error answers only, unlike that of
// PATCH /appliances/{guid}/acl.
QUORSVC_STANDARD_ERRORS(PatchAppliancesGUIDACLIP);  // 400, 401, 403, 404

using PatchAppliancesGUIDACLIPReader = Reader<QUORSVC_STANDARD_ERROR_TYPES(PatchAppliancesGUIDACLIP)>;

}  // namespace quorsvc::client::operations
