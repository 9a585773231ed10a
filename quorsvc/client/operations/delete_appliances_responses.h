// Documented answers of DELETE /appliances.
#pragma once

#include "quorsvc/client/operations/endpoint.h"

namespace quorsvc::client::operations {

using DeleteAppliancesMethodNotAllowed = Response<DeleteAppliancesRoute, 405>;  // the body is not read

using DeleteAppliancesReader = Reader<DeleteAppliancesMethodNotAllowed>;

}  // namespace quorsvc::client::operations
