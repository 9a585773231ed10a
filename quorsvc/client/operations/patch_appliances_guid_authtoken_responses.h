// Documented answers of PATCH /appliances/{guid}/authtoken.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using PatchAppliancesGUIDAuthtokenMethodNotAllowed = Response<PatchAppliancesGUIDAuthtokenRoute, 405, models::ErrorResponse>;
// clang-format on

using PatchAppliancesGUIDAuthtokenReader = Reader<PatchAppliancesGUIDAuthtokenMethodNotAllowed>;

}  // namespace quorsvc::client::operations
