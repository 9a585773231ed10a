// Parameters of GET /appliances/{guid}/audit-log, in the order they are written.
#pragma once

#include <cstdint>
#include <string>

#include "quorsvc/client/operations/params.h"
#include "quorsvc/models/appliances_guid_audit_log_get_response.h"

namespace quorsvc::client::operations {

// An unset End, Page, Size or Start, or an empty text, is left out of the query, but a number that
// is set always goes out: a Page of 0 is sent as page=0.
#define QUORSVC_GET_APPLIANCES_GUID_AUDIT_LOG_PARAMS(X)                                       \
  X(AppliancesGUIDAuditLogGetRequest, FreeFormBody<models::AppliancesGUIDAuditLogGetRequest>) \
  X(End, QueryParam<"end", std::string>)                                                      \
  X(GUID, PathParam<"guid">)                                                                  \
  X(Page, QueryParam<"page", std::int64_t>)                                                   \
  X(Size, QueryParam<"size", std::int64_t>)                                                   \
  X(Start, QueryParam<"start", std::string>)
// The empty request document comes first and yields a null body; the row order changes only which
// failure is returned first.
QUORSVC_PARAMS(GetAppliancesGUIDAuditLog, QUORSVC_GET_APPLIANCES_GUID_AUDIT_LOG_PARAMS)

}  // namespace quorsvc::client::operations
