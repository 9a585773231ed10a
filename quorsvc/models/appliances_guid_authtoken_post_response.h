// POST /appliances/{guid}/authtoken: the free-form request body and the
// answer with the appliance's new token.
#pragma once

#include <memory>

#include "quorsvc/models/any.h"
#include "quorsvc/models/appliances_model.h"

namespace quorsvc::models {

using AppliancesGUIDAuthtokenPostRequest = Any;

struct AppliancesGUIDAuthtokenPostResponse {
  std::shared_ptr<AppliancesModel> Data{};
  models::Links Links{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Data, "data", Check()),
        QUORSVC_FIELD(Links, "links"),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDAuthtokenPostResponse);
};

}  // namespace quorsvc::models
