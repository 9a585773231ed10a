// PATCH /appliances/{guid}, 200: the appliance after the status change; a
// status change never returns the token.
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/appliances_type.h"
#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/envelope.h"
#include "quorsvc/models/link.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

struct AppliancesPatchGUIDResponseDataAttributes {
  // Kept as text, whereas AppliancesModelAttributes holds a DateTime, so the two cannot be
  // compared directly.
  std::string Created{};
  std::string Status{};

  static constexpr auto Fields() {
    // The status failure is named data.attributes.status here but attributes.status in
    // AppliancesModelAttributes; replacing one struct with the other would change the reported
    // name.
    return std::tuple{
        QUORSVC_FIELD(Created, "created"),
        QUORSVC_FIELD(Status, "status", OneOf(kStatusValues, "data.attributes.status")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesPatchGUIDResponseDataAttributes);
};

struct AppliancesPatchGUIDResponseData {
  // Null by default and shared between copies; test it before reading the new status.
  std::shared_ptr<AppliancesPatchGUIDResponseDataAttributes> Attributes{};
  UUIDV4 ID{};
  models::Links Links{};
  AppliancesType Type{};

  static constexpr auto Fields() {
    // Attributes are checked without a name, so a bad status keeps its own full path, while ID and
    // type are named here.
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check()),
        QUORSVC_FIELD(ID, "id", Check("data.id")),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Type, "type", Check("data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesPatchGUIDResponseData);
};

using AppliancesPatchGUIDResponse =
    DataWithLinks<"AppliancesPatchGUIDResponse", AppliancesPatchGUIDResponseData>;

}  // namespace quorsvc::models
