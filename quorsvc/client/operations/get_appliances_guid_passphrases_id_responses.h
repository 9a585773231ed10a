// Documented answers of GET /appliances/{guid}/passphrases/{id}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_pass_phrase_get_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using GetAppliancesGUIDPassphrasesIDOK = Response<GetAppliancesGUIDPassphrasesIDRoute, 200, models::AppliancesGUIDPassPhraseGetResponse>;
using GetAppliancesGUIDPassphrasesIDBadRequest = Response<GetAppliancesGUIDPassphrasesIDRoute, 400, models::ErrorResponse>;
using GetAppliancesGUIDPassphrasesIDUnauthorized = Response<GetAppliancesGUIDPassphrasesIDRoute, 401, models::ErrorResponse>;
using GetAppliancesGUIDPassphrasesIDForbidden = Response<GetAppliancesGUIDPassphrasesIDRoute, 403, models::ErrorResponse>;
using GetAppliancesGUIDPassphrasesIDNotFound = Response<GetAppliancesGUIDPassphrasesIDRoute, 404, models::ErrorResponse>;
// clang-format on

using GetAppliancesGUIDPassphrasesIDReader =
    Reader<GetAppliancesGUIDPassphrasesIDOK, GetAppliancesGUIDPassphrasesIDBadRequest,
           GetAppliancesGUIDPassphrasesIDUnauthorized, GetAppliancesGUIDPassphrasesIDForbidden,
           GetAppliancesGUIDPassphrasesIDNotFound>;

}  // namespace quorsvc::client::operations
