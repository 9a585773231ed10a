// Parameters of DELETE /appliances, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/empty.h"

namespace quorsvc::client::operations {

#define QUORSVC_DELETE_APPLIANCES_PARAMS(X) X(Empty, FreeFormBody<models::Empty>)
QUORSVC_PARAMS(DeleteAppliances, QUORSVC_DELETE_APPLIANCES_PARAMS)

}  // namespace quorsvc::client::operations
