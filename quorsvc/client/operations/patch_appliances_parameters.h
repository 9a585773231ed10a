// Parameters of PATCH /appliances, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/empty.h"

namespace quorsvc::client::operations {

#define QUORSVC_PATCH_APPLIANCES_PARAMS(X) X(Emtpy, FreeFormBody<models::Empty>)
QUORSVC_PARAMS(PatchAppliances, QUORSVC_PATCH_APPLIANCES_PARAMS)

}  // namespace quorsvc::client::operations
