// Documented answers of PUT /appliances/{guid}/passphrases.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using PutAppliancesGUIDPassphrasesMethodNotAllowed = Response<PutAppliancesGUIDPassphrasesRoute, 405, models::ErrorResponse>;
// clang-format on

using PutAppliancesGUIDPassphrasesReader = Reader<PutAppliancesGUIDPassphrasesMethodNotAllowed>;

}  // namespace quorsvc::client::operations
