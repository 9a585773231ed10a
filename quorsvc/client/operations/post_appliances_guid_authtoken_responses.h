// Documented answers of POST /appliances/{guid}/authtoken.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
// PostAppliancesGUIDAuthtokenOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(PostAppliancesGUIDAuthtoken);  // 400, 401, 403, 404
// clang-format on

using PostAppliancesGUIDAuthtokenReader =
    Reader<PostAppliancesGUIDAuthtokenOK, QUORSVC_STANDARD_ERROR_TYPES(PostAppliancesGUIDAuthtoken)>;

}  // namespace quorsvc::client::operations
