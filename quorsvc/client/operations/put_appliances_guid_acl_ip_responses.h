// Documented answers of PUT /appliances/{guid}/acl/ip.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_acl_ip_put_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

using PutAppliancesGUIDACLIPOK = Response<PutAppliancesGUIDACLIPRoute, 200, models::AppliancesGUIDACLIPPutResponse>;
using PutAppliancesGUIDACLIPBadRequest = Response<PutAppliancesGUIDACLIPRoute, 400, models::ErrorResponse>;
using PutAppliancesGUIDACLIPUnauthorized = Response<PutAppliancesGUIDACLIPRoute, 401, models::ErrorResponse>;
using PutAppliancesGUIDACLIPForbidden = Response<PutAppliancesGUIDACLIPRoute, 403, models::ErrorResponse>;
using PutAppliancesGUIDACLIPNotFound = Response<PutAppliancesGUIDACLIPRoute, 404, models::ErrorResponse>;

using PutAppliancesGUIDACLIPReader =
    Reader<PutAppliancesGUIDACLIPOK, PutAppliancesGUIDACLIPBadRequest, PutAppliancesGUIDACLIPUnauthorized,
           PutAppliancesGUIDACLIPForbidden, PutAppliancesGUIDACLIPNotFound>;

}  // namespace quorsvc::client::operations
