// Documented answers of GET /appliances/{guid}/passphrases.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_pass_get_phrases_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using GetAppliancesGUIDPassphrasesOK = Response<GetAppliancesGUIDPassphrasesRoute, 200, models::AppliancesGUIDPassGetPhrasesResponse>;
QUORSVC_STANDARD_ERRORS(GetAppliancesGUIDPassphrases);  // 400, 401, 403, 404
// clang-format on

using GetAppliancesGUIDPassphrasesReader =
    Reader<GetAppliancesGUIDPassphrasesOK, QUORSVC_STANDARD_ERROR_TYPES(GetAppliancesGUIDPassphrases)>;

}  // namespace quorsvc::client::operations
