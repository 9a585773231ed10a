// Parameters of DELETE /appliances/{guid}/acl/ip, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"

namespace quorsvc::client::operations {

QUORSVC_PARAMS(DeleteAppliancesGUIDACLIP, QUORSVC_GUID_ROW)

}  // namespace quorsvc::client::operations
