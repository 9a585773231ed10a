// PATCH /appliances/{guid}: the status change the service layer sends.
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/appliances_type.h"
#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/envelope.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

struct AppliancesPatchGUIDRequestDataAttributes {
  // A plain string, so a text outside kStatusValues can be assigned and is noticed only when the
  // document is validated.
  std::string Status{};

  static constexpr auto Fields() {
    return std::tuple{QUORSVC_FIELD(Status, "status", OneOf(kStatusValues, "data.attributes.status"))};
  }
  QUORSVC_DOCUMENT(AppliancesPatchGUIDRequestDataAttributes);
};

struct AppliancesPatchGUIDRequestData {
  // Null by default: create the attributes before setting Status.
  std::shared_ptr<AppliancesPatchGUIDRequestDataAttributes> Attributes{};
  UUIDV4 ID{};
  // No value table is named for it in Fields(), because the check belongs to AppliancesType
  // itself; Status needs OneOf instead.
  AppliancesType Type{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check()),
        QUORSVC_FIELD(ID, "id", Check("data.id")),
        QUORSVC_FIELD(Type, "type", Check("data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesPatchGUIDRequestData);
};

using AppliancesPatchGUIDRequest = DataOnly<"AppliancesPatchGUIDRequest", AppliancesPatchGUIDRequestData>;

}  // namespace quorsvc::models
