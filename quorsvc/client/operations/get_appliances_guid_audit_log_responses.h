// Documented answers of GET /appliances/{guid}/audit-log.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_audit_log_get_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using GetAppliancesGUIDAuditLogOK = Response<GetAppliancesGUIDAuditLogRoute, 200, models::AppliancesGUIDAuditLogGetResponse>;
using GetAppliancesGUIDAuditLogBadRequest = Response<GetAppliancesGUIDAuditLogRoute, 400, models::ErrorResponse>;
using GetAppliancesGUIDAuditLogUnauthorized = Response<GetAppliancesGUIDAuditLogRoute, 401, models::ErrorResponse>;
using GetAppliancesGUIDAuditLogForbidden = Response<GetAppliancesGUIDAuditLogRoute, 403, models::ErrorResponse>;
using GetAppliancesGUIDAuditLogNotFound = Response<GetAppliancesGUIDAuditLogRoute, 404, models::ErrorResponse>;
// clang-format on

using GetAppliancesGUIDAuditLogReader =
    Reader<GetAppliancesGUIDAuditLogOK, GetAppliancesGUIDAuditLogBadRequest, GetAppliancesGUIDAuditLogUnauthorized,
           GetAppliancesGUIDAuditLogForbidden, GetAppliancesGUIDAuditLogNotFound>;

}  // namespace quorsvc::client::operations
