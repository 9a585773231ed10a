// Parameters of GET /appliances/{guid}, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"

namespace quorsvc::client::operations {

QUORSVC_PARAMS(GetAppliancesGUID, QUORSVC_GUID_ROW)

}  // namespace quorsvc::client::operations
