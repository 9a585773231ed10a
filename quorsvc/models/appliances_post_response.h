// POST /appliances, 201: the registered appliance with its new token.
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/appliances_type.h"
#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/envelope.h"
#include "quorsvc/models/link.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

// Status is the one member here with a rule, and the rule runs on non-empty text alone: an answer
// without a status passes, while "paused" fails as data.attributes.status.
struct AppliancesPostResponseDataAttributes {
  std::string AuthToken{};  // the token issued at registration, in clear text
  std::string Created{};
  std::string Status{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(AuthToken, "auth_token"),
        QUORSVC_FIELD(Created, "created"),
        QUORSVC_FIELD(Status, "status", OneOf(kStatusValues, "data.attributes.status")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesPostResponseDataAttributes);
};

struct AppliancesPostResponseData {
  std::shared_ptr<AppliancesPostResponseDataAttributes> Attributes{};
  UUIDV4 ID{};
  // Written models::Links because the member of the same name hides the type inside this struct.
  models::Links Links{};
  AppliancesType Type{};

  static constexpr auto Fields() {
    // Check() gives no name here, so a bad status keeps its own data.attributes.status inside the
    // unnamed nested composite. A null Attributes is skipped and counts as valid.
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check()),
        QUORSVC_FIELD(ID, "id", Check("data.id")),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Type, "type", Check("data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesPostResponseData);
};

using AppliancesPostResponse = DataWithLinks<"AppliancesPostResponse", AppliancesPostResponseData>;

}  // namespace quorsvc::models
