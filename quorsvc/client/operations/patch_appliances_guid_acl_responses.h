// Documented answers of PATCH /appliances/{guid}/acl.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_acl_patch_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using PatchAppliancesGUIDACLOK = Response<PatchAppliancesGUIDACLRoute, 200, models::AppliancesGUIDACLPatchResponse>;
QUORSVC_STANDARD_ERRORS(PatchAppliancesGUIDACL);  // 400, 401, 403, 404

using PatchAppliancesGUIDACLReader =
    Reader<PatchAppliancesGUIDACLOK, QUORSVC_STANDARD_ERROR_TYPES(PatchAppliancesGUIDACL)>;

}  // namespace quorsvc::client::operations
