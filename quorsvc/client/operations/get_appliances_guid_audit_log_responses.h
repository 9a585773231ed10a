// Documented answers of GET /appliances/{guid}/audit-log.
#pragma once

#include "quorsvc/client/operations/endpoint.h"
#include "quorsvc/models/error_response.h"

namespace quorsvc::client::operations {

// clang-format off
// GetAppliancesGUIDAuditLogOK, the answer a success returns, is declared in declarations.h.
QUORSVC_STANDARD_ERRORS(GetAppliancesGUIDAuditLog);  // 400, 401, 403, 404
// clang-format on

using GetAppliancesGUIDAuditLogReader =
    Reader<GetAppliancesGUIDAuditLogOK, QUORSVC_STANDARD_ERROR_TYPES(GetAppliancesGUIDAuditLog)>;

}  // namespace quorsvc::client::operations
