// Documented answers of POST /appliances/{guid}/passphrases/{id}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using PostAppliancesGUIDPassphrasesIDBadRequest = Response<PostAppliancesGUIDPassphrasesIDRoute, 400, models::ErrorResponse>;
using PostAppliancesGUIDPassphrasesIDUnauthorized = Response<PostAppliancesGUIDPassphrasesIDRoute, 401, models::ErrorResponse>;
using PostAppliancesGUIDPassphrasesIDForbidden = Response<PostAppliancesGUIDPassphrasesIDRoute, 403, models::ErrorResponse>;
using PostAppliancesGUIDPassphrasesIDNotFound = Response<PostAppliancesGUIDPassphrasesIDRoute, 404, models::ErrorResponse>;
using PostAppliancesGUIDPassphrasesIDMethodNotAllowed = Response<PostAppliancesGUIDPassphrasesIDRoute, 405, models::ErrorResponse>;
// clang-format on

using PostAppliancesGUIDPassphrasesIDReader =
    Reader<PostAppliancesGUIDPassphrasesIDBadRequest, PostAppliancesGUIDPassphrasesIDUnauthorized,
           PostAppliancesGUIDPassphrasesIDForbidden, PostAppliancesGUIDPassphrasesIDNotFound,
           PostAppliancesGUIDPassphrasesIDMethodNotAllowed>;

}  // namespace quorsvc::client::operations
