// Documented answers of PUT /appliances/{guid}/passphrases/{id}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using PutAppliancesGUIDPassphrasesIDBadRequest = Response<PutAppliancesGUIDPassphrasesIDRoute, 400, models::ErrorResponse>;
using PutAppliancesGUIDPassphrasesIDUnauthorized = Response<PutAppliancesGUIDPassphrasesIDRoute, 401, models::ErrorResponse>;
using PutAppliancesGUIDPassphrasesIDForbidden = Response<PutAppliancesGUIDPassphrasesIDRoute, 403, models::ErrorResponse>;
using PutAppliancesGUIDPassphrasesIDNotFound = Response<PutAppliancesGUIDPassphrasesIDRoute, 404, models::ErrorResponse>;
using PutAppliancesGUIDPassphrasesIDMethodNotAllowed = Response<PutAppliancesGUIDPassphrasesIDRoute, 405, models::ErrorResponse>;
// clang-format on

using PutAppliancesGUIDPassphrasesIDReader =
    Reader<PutAppliancesGUIDPassphrasesIDBadRequest, PutAppliancesGUIDPassphrasesIDUnauthorized,
           PutAppliancesGUIDPassphrasesIDForbidden, PutAppliancesGUIDPassphrasesIDNotFound,
           PutAppliancesGUIDPassphrasesIDMethodNotAllowed>;

}  // namespace quorsvc::client::operations
