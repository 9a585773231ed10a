// Documented answers of GET /appliances/{guid}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// GetAppliancesGUIDOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(GetAppliancesGUID);  // 400, 401, 403, 404

using GetAppliancesGUIDReader = Reader<GetAppliancesGUIDOK, QUORSVC_STANDARD_ERROR_TYPES(GetAppliancesGUID)>;

}  // namespace quorsvc::client::operations
