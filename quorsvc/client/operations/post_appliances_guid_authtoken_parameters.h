// Parameters of POST /appliances/{guid}/authtoken, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_guid_authtoken_post_response.h"

namespace quorsvc::client::operations {

#define QUORSVC_POST_APPLIANCES_GUID_AUTHTOKEN_PARAMS(X)                                          \
  X(AppliancesGUIDAuthtokenPostRequest, FreeFormBody<models::AppliancesGUIDAuthtokenPostRequest>) \
  X(GUID, PathParam<"guid">)
QUORSVC_PARAMS(PostAppliancesGUIDAuthtoken, QUORSVC_POST_APPLIANCES_GUID_AUTHTOKEN_PARAMS)

}  // namespace quorsvc::client::operations
