// Documented answers of PATCH /appliances/{guid}/acl/ip.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using PatchAppliancesGUIDACLIPBadRequest = Response<PatchAppliancesGUIDACLIPRoute, 400, models::ErrorResponse>;
using PatchAppliancesGUIDACLIPUnauthorized = Response<PatchAppliancesGUIDACLIPRoute, 401, models::ErrorResponse>;
using PatchAppliancesGUIDACLIPForbidden = Response<PatchAppliancesGUIDACLIPRoute, 403, models::ErrorResponse>;
using PatchAppliancesGUIDACLIPNotFound = Response<PatchAppliancesGUIDACLIPRoute, 404, models::ErrorResponse>;

using PatchAppliancesGUIDACLIPReader = Reader<PatchAppliancesGUIDACLIPBadRequest, PatchAppliancesGUIDACLIPUnauthorized,
                                              PatchAppliancesGUIDACLIPForbidden, PatchAppliancesGUIDACLIPNotFound>;

}  // namespace quorsvc::client::operations
