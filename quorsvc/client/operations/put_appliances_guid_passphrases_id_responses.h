// Documented answers of PUT /appliances/{guid}/passphrases/{id}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
QUORSVC_STANDARD_ERRORS(PutAppliancesGUIDPassphrasesID);  // 400, 401, 403, 404
using PutAppliancesGUIDPassphrasesIDMethodNotAllowed = Response<PutAppliancesGUIDPassphrasesIDRoute, 405, models::ErrorResponse>;
// clang-format on

using PutAppliancesGUIDPassphrasesIDReader = Reader<QUORSVC_STANDARD_ERROR_TYPES(PutAppliancesGUIDPassphrasesID),
                                                    PutAppliancesGUIDPassphrasesIDMethodNotAllowed>;

}  // namespace quorsvc::client::operations
