// Documented answers of GET /appliances/{guid}/passphrases/{id}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
// GetAppliancesGUIDPassphrasesIDOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(GetAppliancesGUIDPassphrasesID);  // 400, 401, 403, 404
// clang-format on

using GetAppliancesGUIDPassphrasesIDReader =
    Reader<GetAppliancesGUIDPassphrasesIDOK, QUORSVC_STANDARD_ERROR_TYPES(GetAppliancesGUIDPassphrasesID)>;

}  // namespace quorsvc::client::operations
