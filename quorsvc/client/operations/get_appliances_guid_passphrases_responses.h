// Documented answers of GET /appliances/{guid}/passphrases.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_pass_get_phrases_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using GetAppliancesGUIDPassphrasesOK = Response<GetAppliancesGUIDPassphrasesRoute, 200, models::AppliancesGUIDPassGetPhrasesResponse>;
using GetAppliancesGUIDPassphrasesBadRequest = Response<GetAppliancesGUIDPassphrasesRoute, 400, models::ErrorResponse>;
using GetAppliancesGUIDPassphrasesUnauthorized = Response<GetAppliancesGUIDPassphrasesRoute, 401, models::ErrorResponse>;
using GetAppliancesGUIDPassphrasesForbidden = Response<GetAppliancesGUIDPassphrasesRoute, 403, models::ErrorResponse>;
using GetAppliancesGUIDPassphrasesNotFound = Response<GetAppliancesGUIDPassphrasesRoute, 404, models::ErrorResponse>;
// clang-format on

using GetAppliancesGUIDPassphrasesReader =
    Reader<GetAppliancesGUIDPassphrasesOK, GetAppliancesGUIDPassphrasesBadRequest,
           GetAppliancesGUIDPassphrasesUnauthorized, GetAppliancesGUIDPassphrasesForbidden,
           GetAppliancesGUIDPassphrasesNotFound>;

}  // namespace quorsvc::client::operations
