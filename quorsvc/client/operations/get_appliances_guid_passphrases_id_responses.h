// Documented answers of GET /appliances/{guid}/passphrases/{id}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_pass_phrase_get_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using GetAppliancesGUIDPassphrasesIDOK = Response<GetAppliancesGUIDPassphrasesIDRoute, 200, models::AppliancesGUIDPassPhraseGetResponse>;
QUORSVC_STANDARD_ERRORS(GetAppliancesGUIDPassphrasesID);  // 400, 401, 403, 404
// clang-format on

using GetAppliancesGUIDPassphrasesIDReader =
    Reader<GetAppliancesGUIDPassphrasesIDOK, QUORSVC_STANDARD_ERROR_TYPES(GetAppliancesGUIDPassphrasesID)>;

}  // namespace quorsvc::client::operations
