// Parameters of GET /appliances/{guid}/acl, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_guid_acl_get_response.h"

namespace quorsvc::client::operations {

#define QUORSVC_GET_APPLIANCES_GUID_ACL_PARAMS(X)                                \
  X(AppliancesGUIDACLRequest, FreeFormBody<models::AppliancesGUIDACLGetRequest>) \
  X(GUID, PathParam<"guid">)
QUORSVC_PARAMS(GetAppliancesGUIDACL, QUORSVC_GET_APPLIANCES_GUID_ACL_PARAMS)

}  // namespace quorsvc::client::operations
