// GET /appliances/{guid}: one appliance.
#pragma once

#include <memory>

#include "quorsvc/models/appliances_model.h"

namespace quorsvc::models {

struct AppliancesGetGUIDResponse {
  std::shared_ptr<AppliancesModel> Data{};

  static constexpr auto Fields() { return std::tuple{QUORSVC_FIELD(Data, "data", Check())}; }
  QUORSVC_DOCUMENT(AppliancesGetGUIDResponse);
};

}  // namespace quorsvc::models
