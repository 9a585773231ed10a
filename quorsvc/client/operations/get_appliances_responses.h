// Documented answers of GET /appliances.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// GetAppliancesOK, the answer a success returns, is declared in declarations.h.
using GetAppliancesUnauthorized = Response<GetAppliancesRoute, 401, models::ErrorResponse>;
using GetAppliancesForbidden = Response<GetAppliancesRoute, 403, models::ErrorResponse>;

using GetAppliancesReader = Reader<GetAppliancesOK, GetAppliancesUnauthorized, GetAppliancesForbidden>;

}  // namespace quorsvc::client::operations
