// Parameters of GET /appliances, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_get_response.h"

namespace quorsvc::client::operations {

#define QUORSVC_GET_APPLIANCES_PARAMS(X) X(AppliancesGetRequest, FreeFormBody<models::AppliancesGetRequest>)
QUORSVC_PARAMS(GetAppliances, QUORSVC_GET_APPLIANCES_PARAMS)

}  // namespace quorsvc::client::operations
