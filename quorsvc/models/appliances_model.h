// The appliance resource object, as the lookup, listing and token-reset
// answers carry it. Nested failures pass on as the nested document reports them.
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/appliances_type.h"
#include "quorsvc/models/date_time.h"
#include "quorsvc/models/document.h"
#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/link.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

struct AppliancesModelAttributes {
  std::string AuthToken{};  // the appliance's token, in clear text
  DateTime Created{};
  std::string Status{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(AuthToken, "auth_token"),
        QUORSVC_FIELD(Created, "created"),
        QUORSVC_FIELD(Status, "status", OneOf(kStatusValues, "attributes.status")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesModelAttributes);
};

struct AppliancesModel {
  std::shared_ptr<AppliancesModelAttributes> Attributes{};
  UUIDV4 ID{};
  models::Links Links{};
  AppliancesType Type{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check()),
        QUORSVC_FIELD(ID, "id", Check("id")),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Type, "type", Check("type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesModel);
};

}  // namespace quorsvc::models
