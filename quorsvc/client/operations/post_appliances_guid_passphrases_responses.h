// Documented answers of POST /appliances/{guid}/passphrases.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
// PostAppliancesGUIDPassphrasesOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(PostAppliancesGUIDPassphrases);  // 400, 401, 403, 404
using PostAppliancesGUIDPassphrasesConflict = Response<PostAppliancesGUIDPassphrasesRoute, 409, models::ErrorResponse>;
// clang-format on

using PostAppliancesGUIDPassphrasesReader =
    Reader<PostAppliancesGUIDPassphrasesOK, QUORSVC_STANDARD_ERROR_TYPES(PostAppliancesGUIDPassphrases),
           PostAppliancesGUIDPassphrasesConflict>;

}  // namespace quorsvc::client::operations
