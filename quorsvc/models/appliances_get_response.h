// GET /appliances: the free-form request body and the listing answer.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "quorsvc/models/any.h"
#include "quorsvc/models/appliances_model.h"

namespace quorsvc::models {

using AppliancesGetRequest = Any;

struct AppliancesGetResponse {
  // No list at all and a list with no appliances are different states: an empty optional against
  // an empty vector.
  std::optional<std::vector<std::shared_ptr<AppliancesModel>>> Data{};
  // The type is qualified because the member's own name would otherwise clash with it.
  models::Links Links{};
  Any Meta{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Data, "data", kAlways, CheckEach()),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Meta, "meta"),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGetResponse);
};

}  // namespace quorsvc::models
