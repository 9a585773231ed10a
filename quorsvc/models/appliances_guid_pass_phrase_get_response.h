// GET /appliances/{guid}/passphrases/{id}: the free-form request body and the
// one document that carries a passphrase in clear text.
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/any.h"
#include "quorsvc/models/document.h"
#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/envelope.h"
#include "quorsvc/models/link.h"

namespace quorsvc::models {

using AppliancesGUIDPassPhraseGetRequest = Any;

// Plain texts, unchecked: the service layer parses appliance_guid itself.
struct AppliancesGUIDPassPhraseGetResponseDataAttributes {
  std::string ApplianceGUID{};
  // Text here, although the passphrase listing holds the same member as a DateTime; convert it
  // before comparing the two.
  std::string Created{};
  // The secret itself. Serialising this document writes it out in clear text, so keep the document
  // out of logs.
  std::string Passphrase{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(ApplianceGUID, "appliance_guid"),
        QUORSVC_FIELD(Created, "created"),
        QUORSVC_FIELD(Passphrase, "passphrase"),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDPassPhraseGetResponseDataAttributes);
};

struct AppliancesGUIDPassPhraseGetResponseData {
  // Null by default, so test it before reading Passphrase. Copies of the document share the
  // attributes, and with them the secret.
  std::shared_ptr<AppliancesGUIDPassPhraseGetResponseDataAttributes> Attributes{};
  std::string ID{};
  models::Links Links{};
  std::string Type{};

  static constexpr auto Fields() {
    // The attributes declare no checks, which leaves data.type as the one named check in this
    // document.
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check()),
        QUORSVC_FIELD(ID, "id"),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Type, "type", OneOf(kPassphraseTypeValues, "data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDPassPhraseGetResponseData);
};

using AppliancesGUIDPassPhraseGetResponse =
    DataWithLinks<"AppliancesGUIDPassPhraseGetResponse", AppliancesGUIDPassPhraseGetResponseData>;

}  // namespace quorsvc::models
