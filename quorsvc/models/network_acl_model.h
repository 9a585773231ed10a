// One ACL component of an appliance. In the ACL documents a nested failure
// without a name takes the name of the member that holds it; the leaf checks
// already carry full names, so those pass on as they are.
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/link.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

struct NetworkACLModelAttributes {
  UUIDV4 ApplianceGUID{};
  std::string Path{};  // printed verbatim by the commands, never checked
  std::string Status{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(ApplianceGUID, "appliance_guid", Check("attributes.appliance_guid")),
        QUORSVC_FIELD(Path, "path"),
        QUORSVC_FIELD(Status, "status", OneOf(kStatusValues, "attributes.status")),
    };
  }
  QUORSVC_DOCUMENT(NetworkACLModelAttributes);
};

struct NetworkACLModel {
  std::shared_ptr<NetworkACLModelAttributes> Attributes{};
  std::string ID{};  // the component ID
  models::Links Links{};
  std::string Type{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check("attributes")),
        QUORSVC_FIELD(ID, "id", OneOf(kIPACLValues, "id")),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Type, "type", OneOf(kACLTypeValues, "type")),
    };
  }
  QUORSVC_DOCUMENT(NetworkACLModel);
};

}  // namespace quorsvc::models
