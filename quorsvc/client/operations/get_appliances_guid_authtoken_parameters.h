// Parameters of GET /appliances/{guid}/authtoken, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"

namespace quorsvc::client::operations {

QUORSVC_PARAMS(GetAppliancesGUIDAuthtoken, QUORSVC_GUID_ROW)

}  // namespace quorsvc::client::operations
