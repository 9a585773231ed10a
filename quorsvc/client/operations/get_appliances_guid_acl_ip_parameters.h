// Parameters of GET /appliances/{guid}/acl/ip, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_guid_acl_ip_get_response.h"

namespace quorsvc::client::operations {

#define QUORSVC_GET_APPLIANCES_GUID_ACL_IP_PARAMS(X)                                    \
  X(AppliancesGUIDACLIPGetRequest, FreeFormBody<models::AppliancesGUIDACLIPGetRequest>) \
  X(GUID, PathParam<"guid">)
QUORSVC_PARAMS(GetAppliancesGUIDACLIP, QUORSVC_GET_APPLIANCES_GUID_ACL_IP_PARAMS)

}  // namespace quorsvc::client::operations
