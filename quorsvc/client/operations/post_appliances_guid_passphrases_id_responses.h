// Documented answers of POST /appliances/{guid}/passphrases/{id}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
QUORSVC_STANDARD_ERRORS(PostAppliancesGUIDPassphrasesID);  // 400, 401, 403, 404
using PostAppliancesGUIDPassphrasesIDMethodNotAllowed = Response<PostAppliancesGUIDPassphrasesIDRoute, 405, models::ErrorResponse>;
// clang-format on

using PostAppliancesGUIDPassphrasesIDReader = Reader<QUORSVC_STANDARD_ERROR_TYPES(PostAppliancesGUIDPassphrasesID),
                                                     PostAppliancesGUIDPassphrasesIDMethodNotAllowed>;

}  // namespace quorsvc::client::operations
