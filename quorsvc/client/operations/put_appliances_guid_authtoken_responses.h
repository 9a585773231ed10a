// Documented answers of PUT /appliances/{guid}/authtoken.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using PutAppliancesGUIDAuthtokenMethodNotAllowed = Response<PutAppliancesGUIDAuthtokenRoute, 405, models::ErrorResponse>;
// clang-format on

using PutAppliancesGUIDAuthtokenReader = Reader<PutAppliancesGUIDAuthtokenMethodNotAllowed>;

}  // namespace quorsvc::client::operations
