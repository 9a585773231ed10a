// Parameters of PATCH /appliances/{guid}, in the order they are written.
#pragma once

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_patch_guid_request.h"

namespace quorsvc::client::operations {

#define QUORSVC_PATCH_APPLIANCES_GUID_PARAMS(X)                                 \
  X(AppliancesPatchGUIDRequest, RecordBody<models::AppliancesPatchGUIDRequest>) \
  X(GUID, PathParam<"guid">)
QUORSVC_PARAMS(PatchAppliancesGUID, QUORSVC_PATCH_APPLIANCES_GUID_PARAMS)

}  // namespace quorsvc::client::operations
