// Parameters of PATCH /appliances/{guid}/acl, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_guid_acl_patch_request.h"

namespace quorsvc::client::operations {

#define QUORSVC_PATCH_APPLIANCES_GUID_ACL_PARAMS(X)                                   \
  X(AppliancesGUIDACLPatchRequest, RecordBody<models::AppliancesGUIDACLPatchRequest>) \
  X(GUID, PathParam<"guid">)
QUORSVC_PARAMS(PatchAppliancesGUIDACL, QUORSVC_PATCH_APPLIANCES_GUID_ACL_PARAMS)

}  // namespace quorsvc::client::operations
