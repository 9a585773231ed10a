// Documented answers of PATCH /appliances/{guid}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_patch_guid_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using PatchAppliancesGUIDOK = Response<PatchAppliancesGUIDRoute, 200, models::AppliancesPatchGUIDResponse>;
QUORSVC_STANDARD_ERRORS(PatchAppliancesGUID);  // 400, 401, 403, 404

using PatchAppliancesGUIDReader = Reader<PatchAppliancesGUIDOK, QUORSVC_STANDARD_ERROR_TYPES(PatchAppliancesGUID)>;

}  // namespace quorsvc::client::operations
