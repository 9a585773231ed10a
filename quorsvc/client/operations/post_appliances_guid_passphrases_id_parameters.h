// Parameters of POST /appliances/{guid}/passphrases/{id}, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"

namespace quorsvc::client::operations {

QUORSVC_PARAMS(PostAppliancesGUIDPassphrasesID, QUORSVC_GUID_AND_ID_ROWS)

}  // namespace quorsvc::client::operations
