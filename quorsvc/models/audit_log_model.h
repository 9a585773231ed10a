// One audit-log entry. As in the ACL documents, a nested failure without a
// name takes the name of the member that holds it.
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/link.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

struct AuditLogModelAttributes {
  UUIDV4 ApplianceGUID{};
  std::string ClientIP{};
  std::string Description{};
  std::string Details{};
  std::string EventID{};
  std::string Name{};
  std::string Occurrence{};  // a date-time text, shown unchanged

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(ApplianceGUID, "appliance_guid", Check("attributes.appliance_guid")),
        QUORSVC_FIELD(ClientIP, "client_ip"),
        QUORSVC_FIELD(Description, "description"),
        QUORSVC_FIELD(Details, "details"),
        QUORSVC_FIELD(EventID, "event_id"),
        QUORSVC_FIELD(Name, "name"),
        QUORSVC_FIELD(Occurrence, "occurrence"),
    };
  }
  QUORSVC_DOCUMENT(AuditLogModelAttributes);
};

struct AuditLogModel {
  std::shared_ptr<AuditLogModelAttributes> Attributes{};
  std::string ID{};
  models::Links Links{};
  std::string Type{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check("attributes")),
        QUORSVC_FIELD(ID, "id"),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Type, "type", OneOf(kAuditLogTypeValues, "type")),
    };
  }
  QUORSVC_DOCUMENT(AuditLogModel);
};

}  // namespace quorsvc::models
