// One stored passphrase in a listing, without its clear text. Passphrase
// documents pass nested failures on unchanged: composites nest like the
// documents and only the leaf checks carry names.
#pragma once

#include <memory>
#include <string>

#include "quorsvc/models/date_time.h"
#include "quorsvc/models/link.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

struct AppliancePassphraseLinkAttributes {
  UUIDV4 ApplianceGUID{};
  DateTime Created{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(ApplianceGUID, "appliance_guid", Check("attributes.appliance_guid")),
        QUORSVC_FIELD(Created, "created"),
    };
  }
  QUORSVC_DOCUMENT(AppliancePassphraseLinkAttributes);
};

struct AppliancePassphraseLink {
  std::shared_ptr<AppliancePassphraseLinkAttributes> Attributes{};
  std::string ID{};  // the passphrase ID
  models::Links Links{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check()),
        QUORSVC_FIELD(ID, "id"),
        QUORSVC_FIELD(Links, "links"),
    };
  }
  QUORSVC_DOCUMENT(AppliancePassphraseLink);
};

}  // namespace quorsvc::models
