// Documented answers of DELETE /appliances/{guid}/authtoken.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using DeleteAppliancesGUIDAuthtokenMethodNotAllowed = Response<DeleteAppliancesGUIDAuthtokenRoute, 405, models::ErrorResponse>;
// clang-format on

using DeleteAppliancesGUIDAuthtokenReader = Reader<DeleteAppliancesGUIDAuthtokenMethodNotAllowed>;

}  // namespace quorsvc::client::operations
