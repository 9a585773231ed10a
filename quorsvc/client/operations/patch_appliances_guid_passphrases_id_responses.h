// Documented answers of PATCH /appliances/{guid}/passphrases/{id}.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using PatchAppliancesGUIDPassphrasesIDBadRequest = Response<PatchAppliancesGUIDPassphrasesIDRoute, 400, models::ErrorResponse>;
using PatchAppliancesGUIDPassphrasesIDUnauthorized = Response<PatchAppliancesGUIDPassphrasesIDRoute, 401, models::ErrorResponse>;
using PatchAppliancesGUIDPassphrasesIDForbidden = Response<PatchAppliancesGUIDPassphrasesIDRoute, 403, models::ErrorResponse>;
using PatchAppliancesGUIDPassphrasesIDNotFound = Response<PatchAppliancesGUIDPassphrasesIDRoute, 404, models::ErrorResponse>;
using PatchAppliancesGUIDPassphrasesIDMethodNotAllowed = Response<PatchAppliancesGUIDPassphrasesIDRoute, 405, models::ErrorResponse>;
// clang-format on

using PatchAppliancesGUIDPassphrasesIDReader =
    Reader<PatchAppliancesGUIDPassphrasesIDBadRequest, PatchAppliancesGUIDPassphrasesIDUnauthorized,
           PatchAppliancesGUIDPassphrasesIDForbidden, PatchAppliancesGUIDPassphrasesIDNotFound,
           PatchAppliancesGUIDPassphrasesIDMethodNotAllowed>;

}  // namespace quorsvc::client::operations
