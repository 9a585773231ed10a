// PATCH /appliances/{guid}/acl, 200: the component as the service reports it
// after the switch.
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/envelope.h"
#include "quorsvc/models/link.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

struct AppliancesGUIDACLPatchResponseDataAttributes {
  UUIDV4 ApplianceGUID{};
  // Carried as received, with no check, unlike the two members around it.
  std::string Path{};
  std::string Status{};

  static constexpr auto Fields() {
    // Names are spelled from the root of the answer, for example data.attributes.status, so this
    // struct cannot be nested elsewhere without misnaming its failures.
    return std::tuple{
        QUORSVC_FIELD(ApplianceGUID, "appliance_guid", Check("data.attributes.appliance_guid")),
        QUORSVC_FIELD(Path, "path"),
        QUORSVC_FIELD(Status, "status", OneOf(kStatusValues, "data.attributes.status")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDACLPatchResponseDataAttributes);
};

struct AppliancesGUIDACLPatchResponseData {
  // Null by default and shared between copies of the document; test it before reading the status.
  std::shared_ptr<AppliancesGUIDACLPatchResponseDataAttributes> Attributes{};
  std::string ID{};
  models::Links Links{};
  std::string Type{};

  static constexpr auto Fields() {
    // Matches the PATCH request: the ID is checked against kIPACLValues and the type against
    // kACLTypeValues. Links has no check.
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check("data.attributes")),
        QUORSVC_FIELD(ID, "id", OneOf(kIPACLValues, "data.id")),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Type, "type", OneOf(kACLTypeValues, "data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDACLPatchResponseData);
};

using AppliancesGUIDACLPatchResponse =
    DataWithLinks<"AppliancesGUIDACLPatchResponse", AppliancesGUIDACLPatchResponseData, "data">;

}  // namespace quorsvc::models
