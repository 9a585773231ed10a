// Parameters of POST /appliances/{guid}/passphrases, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_guid_pass_phrases_post_request.h"

namespace quorsvc::client::operations {

#define QUORSVC_POST_APPLIANCES_GUID_PASSPHRASES_PARAMS(X)                                          \
  X(AppliancesGUIDPassPhrasesPostRequest, RecordBody<models::AppliancesGUIDPassPhrasesPostRequest>) \
  X(GUID, PathParam<"guid">)
QUORSVC_PARAMS(PostAppliancesGUIDPassphrases, QUORSVC_POST_APPLIANCES_GUID_PASSPHRASES_PARAMS)

}  // namespace quorsvc::client::operations
