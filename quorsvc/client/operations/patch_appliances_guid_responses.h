// Documented answers of PATCH /appliances/{guid}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// PatchAppliancesGUIDOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(PatchAppliancesGUID);  // 400, 401, 403, 404

using PatchAppliancesGUIDReader = Reader<PatchAppliancesGUIDOK, QUORSVC_STANDARD_ERROR_TYPES(PatchAppliancesGUID)>;

}  // namespace quorsvc::client::operations
