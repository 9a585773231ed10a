// Documented answers of PUT /appliances.
#pragma once

#include "quorsvc/client/operations/endpoint.h"

namespace quorsvc::client::operations {

using PutAppliancesMethodNotAllowed = Response<PutAppliancesRoute, 405>;  // the body is not read

using PutAppliancesReader = Reader<PutAppliancesMethodNotAllowed>;

}  // namespace quorsvc::client::operations
