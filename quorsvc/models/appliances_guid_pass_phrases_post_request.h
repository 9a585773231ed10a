// POST /appliances/{guid}/passphrases/{id}: have the service generate and
// store a passphrase under the given ID.
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/document.h"
#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/envelope.h"

namespace quorsvc::models {

struct AppliancesGUIDPassPhrasesPostRequestData {
  std::string ID{};
  std::string Type{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(ID, "id"),
        QUORSVC_FIELD(Type, "type", OneOf(kPassphraseTypeValues, "data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDPassPhrasesPostRequestData);
};

using AppliancesGUIDPassPhrasesPostRequest =
    DataOnly<"AppliancesGUIDPassPhrasesPostRequest", AppliancesGUIDPassPhrasesPostRequestData>;

}  // namespace quorsvc::models
