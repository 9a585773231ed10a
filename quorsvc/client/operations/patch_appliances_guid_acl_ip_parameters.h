// Parameters of PATCH /appliances/{guid}/acl/ip, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_guid_acl_patch_request.h"

namespace quorsvc::client::operations {

#define QUORSVC_PATCH_APPLIANCES_GUID_ACL_IP_PARAMS(X)                                \
  X(AppliancesGUIDACLPatchRequest, RecordBody<models::AppliancesGUIDACLPatchRequest>) \
  X(GUID, PathParam<"guid">)
QUORSVC_PARAMS(PatchAppliancesGUIDACLIP, QUORSVC_PATCH_APPLIANCES_GUID_ACL_IP_PARAMS)

}  // namespace quorsvc::client::operations
