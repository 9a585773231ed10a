// Documented answers of PATCH /appliances/{guid}/passphrases/{id}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
QUORSVC_STANDARD_ERRORS(PatchAppliancesGUIDPassphrasesID);  // 400, 401, 403, 404
using PatchAppliancesGUIDPassphrasesIDMethodNotAllowed = Response<PatchAppliancesGUIDPassphrasesIDRoute, 405, models::ErrorResponse>;
// clang-format on

using PatchAppliancesGUIDPassphrasesIDReader = Reader<QUORSVC_STANDARD_ERROR_TYPES(PatchAppliancesGUIDPassphrasesID),
                                                      PatchAppliancesGUIDPassphrasesIDMethodNotAllowed>;

}  // namespace quorsvc::client::operations
