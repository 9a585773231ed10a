// Parameters of GET /appliances/{guid}/passphrases/{id}, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_guid_pass_phrase_get_response.h"

namespace quorsvc::client::operations {

// GUID and ID are plain strings, not optionals, so one left unset is still written, as an empty
// text, and both placeholders of the path need a value from the caller.
#define QUORSVC_GET_APPLIANCES_GUID_PASSPHRASES_ID_PARAMS(X)                                      \
  X(AppliancesGUIDPassPhraseGetRequest, FreeFormBody<models::AppliancesGUIDPassPhraseGetRequest>) \
  X(GUID, PathParam<"guid">)                                                                      \
  X(ID, PathParam<"id">)
QUORSVC_PARAMS(GetAppliancesGUIDPassphrasesID, QUORSVC_GET_APPLIANCES_GUID_PASSPHRASES_ID_PARAMS)

}  // namespace quorsvc::client::operations
