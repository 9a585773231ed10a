// Documented answers of PATCH /appliances/{guid}/passphrases.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using PatchAppliancesGUIDPassphrasesMethodNotAllowed = Response<PatchAppliancesGUIDPassphrasesRoute, 405, models::ErrorResponse>;
// clang-format on

using PatchAppliancesGUIDPassphrasesReader = Reader<PatchAppliancesGUIDPassphrasesMethodNotAllowed>;

}  // namespace quorsvc::client::operations
