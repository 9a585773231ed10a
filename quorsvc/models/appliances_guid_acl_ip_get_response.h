// GET /appliances/{guid}/acl/ip: the free-form request body and the IP
// whitelist, blocks in the order the service keeps them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorsvc/models/any.h"
#include "quorsvc/models/cidr_block.h"
#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/envelope.h"
#include "quorsvc/models/link.h"

namespace quorsvc::models {

using AppliancesGUIDACLIPGetRequest = Any;

struct AppliancesGUIDACLIPGetResponseDataAttributes {
  // An empty optional means no list, while an engaged one holding an empty vector means a
  // whitelist without blocks.
  std::optional<std::vector<CidrBlock>> CidrBlocks{};

  static constexpr auto Fields() {
    // The check name is the path from the root of the answer, not from this struct, so it is right
    // only while the struct sits under data.attributes.
    return std::tuple{QUORSVC_FIELD(CidrBlocks, "cidr_blocks", kAlways, CheckEach("data.attributes.cidr_blocks."))};
  }
  QUORSVC_DOCUMENT(AppliancesGUIDACLIPGetResponseDataAttributes);
};

struct AppliancesGUIDACLIPGetResponseData {
  // Null by default, so test it before reading CidrBlocks.
  std::shared_ptr<AppliancesGUIDACLIPGetResponseDataAttributes> Attributes{};
  std::string ID{};  // not checked
  models::Links Links{};
  // Plain text that takes any assignment; the limit to kIPACLValues comes only from the OneOf
  // check in Fields().
  std::string Type{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check("data.attributes")),
        QUORSVC_FIELD(ID, "id"),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Type, "type", OneOf(kIPACLValues, "data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDACLIPGetResponseData);
};

using AppliancesGUIDACLIPGetResponse =
    DataWithLinks<"AppliancesGUIDACLIPGetResponse", AppliancesGUIDACLIPGetResponseData, "data">;

}  // namespace quorsvc::models
