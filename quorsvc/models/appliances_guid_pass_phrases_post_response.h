// The answer to a passphrase generation: where it was stored, not the text.
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/envelope.h"
#include "quorsvc/models/link.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

struct AppliancesGUIDPassPhrasesPostResponseDataAttributes {
  // Checked here as a UUIDV4, while the answer that returns the clear text keeps the same member
  // as an unchecked string.
  UUIDV4 ApplianceGUID{};
  std::string Created{};

  static constexpr auto Fields() {
    // The name is the full path because the enclosing data checks its attributes without a name
    // and so adds none.
    return std::tuple{
        QUORSVC_FIELD(ApplianceGUID, "appliance_guid", Check("data.attributes.appliance_guid")),
        QUORSVC_FIELD(Created, "created"),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDPassPhrasesPostResponseDataAttributes);
};

struct AppliancesGUIDPassPhrasesPostResponseData {
  std::shared_ptr<AppliancesGUIDPassPhrasesPostResponseDataAttributes> Attributes{};
  // The ID the passphrase is stored under; reading the clear text takes a separate GET with this
  // ID.
  std::string ID{};
  models::Links Links{};
  std::string Type{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check()),
        QUORSVC_FIELD(ID, "id"),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Type, "type", OneOf(kPassphraseTypeValues, "data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDPassPhrasesPostResponseData);
};

using AppliancesGUIDPassPhrasesPostResponse =
    DataWithLinks<"AppliancesGUIDPassPhrasesPostResponse", AppliancesGUIDPassPhrasesPostResponseData>;

}  // namespace quorsvc::models
