// PUT /appliances/{guid}/acl/ip: the complete new whitelist. Its id is
// declared a UUIDV4 yet carries "ip_acl"; requests are sent unvalidated.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorsvc/models/cidr_block.h"
#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/envelope.h"
#include "quorsvc/models/uuid_v4.h"

namespace quorsvc::models {

struct AppliancesGUIDACLIPPutRequestDataAttributes {
  // Present but empty is written as [], never set as null.
  std::optional<std::vector<CidrBlock>> CidrBlocks{};

  static constexpr auto Fields() {
    return std::tuple{QUORSVC_FIELD(CidrBlocks, "cidr_blocks", kAlways, CheckEach("data.attributes.cidr_blocks."))};
  }
  QUORSVC_DOCUMENT(AppliancesGUIDACLIPPutRequestDataAttributes);
};

struct AppliancesGUIDACLIPPutRequestData {
  std::shared_ptr<AppliancesGUIDACLIPPutRequestDataAttributes> Attributes{};
  UUIDV4 ID{};
  std::string Type{};

  static constexpr auto Fields() {
    return std::tuple{
        QUORSVC_FIELD(Attributes, "attributes", Check("data.attributes")),
        QUORSVC_FIELD(ID, "id", Check("data.id")),
        QUORSVC_FIELD(Type, "type", OneOf(kIPACLValues, "data.type")),
    };
  }
  QUORSVC_DOCUMENT(AppliancesGUIDACLIPPutRequestData);
};

using AppliancesGUIDACLIPPutRequest =
    DataOnly<"AppliancesGUIDACLIPPutRequest", AppliancesGUIDACLIPPutRequestData, "data">;

}  // namespace quorsvc::models
