// Documented answers of DELETE /appliances/{guid}/passphrases/{id}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
QUORSVC_STANDARD_ERRORS(DeleteAppliancesGUIDPassphrasesID);  // 400, 401, 403, 404
using DeleteAppliancesGUIDPassphrasesIDMethodNotAllowed = Response<DeleteAppliancesGUIDPassphrasesIDRoute, 405, models::ErrorResponse>;
// clang-format on

using DeleteAppliancesGUIDPassphrasesIDReader = Reader<QUORSVC_STANDARD_ERROR_TYPES(DeleteAppliancesGUIDPassphrasesID),
                                                       DeleteAppliancesGUIDPassphrasesIDMethodNotAllowed>;

}  // namespace quorsvc::client::operations
