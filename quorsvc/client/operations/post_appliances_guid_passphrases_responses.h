// Documented answers of POST /appliances/{guid}/passphrases.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_pass_phrases_post_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using PostAppliancesGUIDPassphrasesOK = Response<PostAppliancesGUIDPassphrasesRoute, 200, models::AppliancesGUIDPassPhrasesPostResponse>;
using PostAppliancesGUIDPassphrasesBadRequest = Response<PostAppliancesGUIDPassphrasesRoute, 400, models::ErrorResponse>;
using PostAppliancesGUIDPassphrasesUnauthorized = Response<PostAppliancesGUIDPassphrasesRoute, 401, models::ErrorResponse>;
using PostAppliancesGUIDPassphrasesForbidden = Response<PostAppliancesGUIDPassphrasesRoute, 403, models::ErrorResponse>;
using PostAppliancesGUIDPassphrasesNotFound = Response<PostAppliancesGUIDPassphrasesRoute, 404, models::ErrorResponse>;
using PostAppliancesGUIDPassphrasesConflict = Response<PostAppliancesGUIDPassphrasesRoute, 409, models::ErrorResponse>;
// clang-format on

using PostAppliancesGUIDPassphrasesReader =
    Reader<PostAppliancesGUIDPassphrasesOK, PostAppliancesGUIDPassphrasesBadRequest,
           PostAppliancesGUIDPassphrasesUnauthorized, PostAppliancesGUIDPassphrasesForbidden,
           PostAppliancesGUIDPassphrasesNotFound, PostAppliancesGUIDPassphrasesConflict>;

}  // namespace quorsvc::client::operations
