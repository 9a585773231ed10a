// Documented answers of DELETE /appliances/{guid}/passphrases.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using DeleteAppliancesGUIDPassphrasesMethodNotAllowed = Response<DeleteAppliancesGUIDPassphrasesRoute, 405, models::ErrorResponse>;
// clang-format on

using DeleteAppliancesGUIDPassphrasesReader = Reader<DeleteAppliancesGUIDPassphrasesMethodNotAllowed>;

}  // namespace quorsvc::client::operations
