// Documented answers of PATCH /appliances/{guid}/acl.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_acl_patch_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using PatchAppliancesGUIDACLOK = Response<PatchAppliancesGUIDACLRoute, 200, models::AppliancesGUIDACLPatchResponse>;
using PatchAppliancesGUIDACLBadRequest = Response<PatchAppliancesGUIDACLRoute, 400, models::ErrorResponse>;
using PatchAppliancesGUIDACLUnauthorized = Response<PatchAppliancesGUIDACLRoute, 401, models::ErrorResponse>;
using PatchAppliancesGUIDACLForbidden = Response<PatchAppliancesGUIDACLRoute, 403, models::ErrorResponse>;
using PatchAppliancesGUIDACLNotFound = Response<PatchAppliancesGUIDACLRoute, 404, models::ErrorResponse>;

using PatchAppliancesGUIDACLReader =
    Reader<PatchAppliancesGUIDACLOK, PatchAppliancesGUIDACLBadRequest, PatchAppliancesGUIDACLUnauthorized,
           PatchAppliancesGUIDACLForbidden, PatchAppliancesGUIDACLNotFound>;

}  // namespace quorsvc::client::operations
