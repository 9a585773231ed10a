// GET /appliances/{guid}/passphrases: the free-form request body and the
// listing of stored passphrase IDs.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "quorsvc/models/any.h"
#include "quorsvc/models/appliance_passphrase_link.h"

namespace quorsvc::models {

using AppliancesGUIDPassGetPhrasesRequest = Any;

struct AppliancesGUIDPassGetPhrasesResponse {
  std::optional<std::vector<std::shared_ptr<AppliancePassphraseLink>>> Data{};
  models::Links Links{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Data, "data", kAlways, CheckEach()),
        QUORSVC_FIELD(Links, "links"),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDPassGetPhrasesResponse);
};

}  // namespace quorsvc::models
