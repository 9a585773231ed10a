// Documented answers of GET /appliances/{guid}/passphrases.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
// GetAppliancesGUIDPassphrasesOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(GetAppliancesGUIDPassphrases);  // 400, 401, 403, 404
// clang-format on

using GetAppliancesGUIDPassphrasesReader =
    Reader<GetAppliancesGUIDPassphrasesOK, QUORSVC_STANDARD_ERROR_TYPES(GetAppliancesGUIDPassphrases)>;

}  // namespace quorsvc::client::operations
