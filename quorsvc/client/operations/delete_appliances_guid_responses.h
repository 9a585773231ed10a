// Documented answers of DELETE /appliances/{guid}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// DeleteAppliancesGUIDOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(DeleteAppliancesGUID);  // 400, 401, 403, 404

using DeleteAppliancesGUIDReader = Reader<DeleteAppliancesGUIDOK, QUORSVC_STANDARD_ERROR_TYPES(DeleteAppliancesGUID)>;

}  // namespace quorsvc::client::operations
