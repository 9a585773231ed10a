// Documented answers of DELETE /appliances/{guid}/acl/ip.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using DeleteAppliancesGUIDACLIPMethodNotAllowed = Response<DeleteAppliancesGUIDACLIPRoute, 405, models::ErrorResponse>;

using DeleteAppliancesGUIDACLIPReader = Reader<DeleteAppliancesGUIDACLIPMethodNotAllowed>;

}  // namespace quorsvc::client::operations
