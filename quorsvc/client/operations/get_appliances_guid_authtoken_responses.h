// Documented answers of GET /appliances/{guid}/authtoken.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using GetAppliancesGUIDAuthtokenMethodNotAllowed = Response<GetAppliancesGUIDAuthtokenRoute, 405, models::ErrorResponse>;
// clang-format on

using GetAppliancesGUIDAuthtokenReader = Reader<GetAppliancesGUIDAuthtokenMethodNotAllowed>;

}  // namespace quorsvc::client::operations
