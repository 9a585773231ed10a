// Parameters of POST /appliances, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_post_request.h"

namespace quorsvc::client::operations {

#define QUORSVC_POST_APPLIANCES_PARAMS(X) X(AppliancesPostRequest, RecordBody<models::AppliancesPostRequest>)
QUORSVC_PARAMS(PostAppliances, QUORSVC_POST_APPLIANCES_PARAMS)

}  // namespace quorsvc::client::operations
