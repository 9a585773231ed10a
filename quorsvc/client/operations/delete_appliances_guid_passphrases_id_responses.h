// Documented answers of DELETE /appliances/{guid}/passphrases/{id}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using DeleteAppliancesGUIDPassphrasesIDBadRequest = Response<DeleteAppliancesGUIDPassphrasesIDRoute, 400, models::ErrorResponse>;
using DeleteAppliancesGUIDPassphrasesIDUnauthorized = Response<DeleteAppliancesGUIDPassphrasesIDRoute, 401, models::ErrorResponse>;
using DeleteAppliancesGUIDPassphrasesIDForbidden = Response<DeleteAppliancesGUIDPassphrasesIDRoute, 403, models::ErrorResponse>;
using DeleteAppliancesGUIDPassphrasesIDNotFound = Response<DeleteAppliancesGUIDPassphrasesIDRoute, 404, models::ErrorResponse>;
using DeleteAppliancesGUIDPassphrasesIDMethodNotAllowed = Response<DeleteAppliancesGUIDPassphrasesIDRoute, 405, models::ErrorResponse>;
// clang-format on

using DeleteAppliancesGUIDPassphrasesIDReader =
    Reader<DeleteAppliancesGUIDPassphrasesIDBadRequest, DeleteAppliancesGUIDPassphrasesIDUnauthorized,
           DeleteAppliancesGUIDPassphrasesIDForbidden, DeleteAppliancesGUIDPassphrasesIDNotFound,
           DeleteAppliancesGUIDPassphrasesIDMethodNotAllowed>;

}  // namespace quorsvc::client::operations
