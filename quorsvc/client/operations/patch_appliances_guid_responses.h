// Documented answers of PATCH /appliances/{guid}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_patch_guid_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using PatchAppliancesGUIDOK = Response<PatchAppliancesGUIDRoute, 200, models::AppliancesPatchGUIDResponse>;
using PatchAppliancesGUIDBadRequest = Response<PatchAppliancesGUIDRoute, 400, models::ErrorResponse>;
using PatchAppliancesGUIDUnauthorized = Response<PatchAppliancesGUIDRoute, 401, models::ErrorResponse>;
using PatchAppliancesGUIDForbidden = Response<PatchAppliancesGUIDRoute, 403, models::ErrorResponse>;
using PatchAppliancesGUIDNotFound = Response<PatchAppliancesGUIDRoute, 404, models::ErrorResponse>;

using PatchAppliancesGUIDReader =
    Reader<PatchAppliancesGUIDOK, PatchAppliancesGUIDBadRequest, PatchAppliancesGUIDUnauthorized,
           PatchAppliancesGUIDForbidden, PatchAppliancesGUIDNotFound>;

}  // namespace quorsvc::client::operations
