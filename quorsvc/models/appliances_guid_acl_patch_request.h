// PATCH /appliances/{guid}/acl: switch the ACL components on or off (also the
// body type of PATCH /appliances/{guid}/acl/ip).
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/document.h"
#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/envelope.h"

namespace quorsvc::models {

struct AppliancesGUIDACLPatchRequestDataAttributes {
  // The accepted texts are those in kStatusValues, the table that the appliance status checks use
  // too.
  std::string Status{};

  static constexpr auto Fields() {
    return std::tuple{QUORSVC_FIELD(Status, "status", OneOf(kStatusValues, "data.attributes.status"))};
  }
  QUORSVC_DOCUMENT(AppliancesGUIDACLPatchRequestDataAttributes);
};

struct AppliancesGUIDACLPatchRequestData {
  // Null by default: allocate the attributes before setting Status through this pointer.
  std::shared_ptr<AppliancesGUIDACLPatchRequestDataAttributes> Attributes{};
  std::string ID{};
  std::string Type{};

  static constexpr auto Fields() {
    // ID and Type draw on different tables. kIPACLValues limits the ID here, while in the
    // whitelist documents it limits the type, so the two checks must not be swapped.
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check("data.attributes")),
        QUORSVC_FIELD(ID, "id", OneOf(kIPACLValues, "data.id")),
        QUORSVC_FIELD(Type, "type", OneOf(kACLTypeValues, "data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDACLPatchRequestData);
};

using AppliancesGUIDACLPatchRequest =
    DataOnly<"AppliancesGUIDACLPatchRequest", AppliancesGUIDACLPatchRequestData, "data">;

}  // namespace quorsvc::models
