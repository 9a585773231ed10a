// Parameters of PUT /appliances/{guid}/acl/ip, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_guid_acl_ip_put_request.h"

namespace quorsvc::client::operations {

#define QUORSVC_PUT_APPLIANCES_GUID_ACL_IP_PARAMS(X)                                  \
  X(AppliancesGUIDACLIPPutRequest, RecordBody<models::AppliancesGUIDACLIPPutRequest>) \
  X(GUID, PathParam<"guid">)
QUORSVC_PARAMS(PutAppliancesGUIDACLIP, QUORSVC_PUT_APPLIANCES_GUID_ACL_IP_PARAMS)

}  // namespace quorsvc::client::operations
