// Documented answers of GET /appliances/{guid}/audit-log.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/appliances_guid_audit_log_get_response.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
using GetAppliancesGUIDAuditLogOK = Response<GetAppliancesGUIDAuditLogRoute, 200, models::AppliancesGUIDAuditLogGetResponse>;
QUORSVC_STANDARD_ERRORS(GetAppliancesGUIDAuditLog);  // 400, 401, 403, 404
// clang-format on

using GetAppliancesGUIDAuditLogReader =
    Reader<GetAppliancesGUIDAuditLogOK, QUORSVC_STANDARD_ERROR_TYPES(GetAppliancesGUIDAuditLog)>;

}  // namespace quorsvc::client::operations
