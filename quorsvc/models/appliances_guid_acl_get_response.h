// GET /appliances/{guid}/acl: the free-form request body and the list of ACL
// components.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "quorsvc/models/any.h"
#include "quorsvc/models/network_acl_model.h"

namespace quorsvc::models {

using AppliancesGUIDACLGetRequest = Any;

struct AppliancesGUIDACLGetResponse {
  std::optional<std::vector<std::shared_ptr<NetworkACLModel>>> Data{};

  static constexpr auto Fields() { return std::tuple{QUORSVC_FIELD(Data, "data", kAlways, CheckEach("data."))}; }
  QUORSVC_DOCUMENT(AppliancesGUIDACLGetResponse);
};

}  // namespace quorsvc::models
