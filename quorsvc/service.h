// Pieces of the service layer that tests reach directly.
#pragma once

#include "quorsvc/client.h"
#include "quorsvc/models/audit_log_model.h"

namespace quorsvc {

// One wire entry of the audit log as a record; fails when its appliance GUID
// is missing or is no UUID.
support::Result<AuditLog> hydrateAuditLog(const models::AuditLogModel& entry);

}  // namespace quorsvc
