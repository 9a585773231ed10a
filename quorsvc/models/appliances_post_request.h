// POST /appliances: registration. The service layer sends only id and type.
#pragma once

#include <memory>

#include "quorsvc/models/any.h"
#include "quorsvc/models/appliances_type.h"
#include "quorsvc/models/envelope.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

struct AppliancesPostRequestData {
  Any Attributes{};  // free-form, never checked
  UUIDV4 ID{};
  AppliancesType Type{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes"),
        QUORSVC_FIELD(ID, "id", Check("data.id")),
        QUORSVC_FIELD(Type, "type", Check("data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesPostRequestData);
};

using AppliancesPostRequest = DataOnly<"AppliancesPostRequest", AppliancesPostRequestData>;

}  // namespace quorsvc::models
