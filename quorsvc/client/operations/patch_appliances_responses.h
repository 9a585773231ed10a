// Documented answers of PATCH /appliances.
#pragma once

#include "quorsvc/client/operations/endpoint.h"

namespace quorsvc::client::operations {

using PatchAppliancesMethodNotAllowed = Response<PatchAppliancesRoute, 405>;  // the body is not read

using PatchAppliancesReader = Reader<PatchAppliancesMethodNotAllowed>;

}  // namespace quorsvc::client::operations
