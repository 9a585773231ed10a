// Parameters of GET /appliances/{guid}/passphrases, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_guid_pass_get_phrases_response.h"

namespace quorsvc::client::operations {

#define QUORSVC_GET_APPLIANCES_GUID_PASSPHRASES_PARAMS(X)                                        \
  X(AppliancesGUIDPassPhrasesRequest, FreeFormBody<models::AppliancesGUIDPassGetPhrasesRequest>) \
  X(GUID, PathParam<"guid">)
QUORSVC_PARAMS(GetAppliancesGUIDPassphrases, QUORSVC_GET_APPLIANCES_GUID_PASSPHRASES_PARAMS)

}  // namespace quorsvc::client::operations
