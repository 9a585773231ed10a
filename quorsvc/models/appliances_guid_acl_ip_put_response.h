// PUT /appliances/{guid}/acl/ip, 200: the whitelist as the service reports it
// after the replacement.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorsvc/models/cidr_block.h"
#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/envelope.h"
#include "quorsvc/models/link.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

struct AppliancesGUIDACLIPPutResponseDataAttributes {
  // Test the optional before iterating: a default-built document holds no vector, which is not the
  // same as an emptied whitelist.
  std::optional<std::vector<CidrBlock>> CidrBlocks{};

  static constexpr auto Fields() {
    return std::tuple{QUORSVC_FIELD(CidrBlocks, "cidr_blocks", kAlways, CheckEach("data.attributes.cidr_blocks."))};
  }
  QUORSVC_DOCUMENT(AppliancesGUIDACLIPPutResponseDataAttributes);
};

struct AppliancesGUIDACLIPPutResponseData {
  // Copies of the document share this object, so changing the blocks through one copy shows in the
  // others.
  std::shared_ptr<AppliancesGUIDACLIPPutResponseDataAttributes> Attributes{};
  // A UUIDV4 checked as data.id, whereas the GET answer keeps its ID as unchecked text; code
  // serving both answers cannot treat the two alike.
  UUIDV4 ID{};
  models::Links Links{};
  std::string Type{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check("data.attributes")),
        QUORSVC_FIELD(ID, "id", Check("data.id")),
        QUORSVC_FIELD(Links, "links"),
        QUORSVC_FIELD(Type, "type", OneOf(kIPACLValues, "data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDACLIPPutResponseData);
};

using AppliancesGUIDACLIPPutResponse =
    DataWithLinks<"AppliancesGUIDACLIPPutResponse", AppliancesGUIDACLIPPutResponseData, "data">;

}  // namespace quorsvc::models
