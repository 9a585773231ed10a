// Documented answers of POST /appliances/{guid}/authtoken.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_authtoken_post_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using PostAppliancesGUIDAuthtokenOK = Response<PostAppliancesGUIDAuthtokenRoute, 200, models::AppliancesGUIDAuthtokenPostResponse>;
using PostAppliancesGUIDAuthtokenBadRequest = Response<PostAppliancesGUIDAuthtokenRoute, 400, models::ErrorResponse>;
using PostAppliancesGUIDAuthtokenUnauthorized = Response<PostAppliancesGUIDAuthtokenRoute, 401, models::ErrorResponse>;
using PostAppliancesGUIDAuthtokenForbidden = Response<PostAppliancesGUIDAuthtokenRoute, 403, models::ErrorResponse>;
using PostAppliancesGUIDAuthtokenNotFound = Response<PostAppliancesGUIDAuthtokenRoute, 404, models::ErrorResponse>;
// clang-format on

using PostAppliancesGUIDAuthtokenReader =
    Reader<PostAppliancesGUIDAuthtokenOK, PostAppliancesGUIDAuthtokenBadRequest,
           PostAppliancesGUIDAuthtokenUnauthorized, PostAppliancesGUIDAuthtokenForbidden,
           PostAppliancesGUIDAuthtokenNotFound>;

}  // namespace quorsvc::client::operations
