/*
 * Pins the JSON text of the access-control documents and the names that validation gives to their
 * failures. Requests are built member by member and encoded, because their exact bytes matter;
 * responses start as JSON text in table rows that are decoded and then encoded again or validated.
 * A ROUND_TRIP row expects its input back unchanged, a REENCODES row gives the differing output,
 * and a VALIDATES row gives the expected failure tree, empty when the document passes. The rows
 * share no state, so their order is free.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quorsvc/models/appliances_guid_acl_get_response.h"
#include "quorsvc/models/appliances_guid_acl_ip_get_response.h"
#include "quorsvc/models/appliances_guid_acl_ip_put_request.h"
#include "quorsvc/models/appliances_guid_acl_ip_put_response.h"
#include "quorsvc/models/appliances_guid_acl_patch_request.h"
#include "quorsvc/models/appliances_guid_acl_patch_response.h"
#include "tests/models/helpers.h"

namespace quorsvc::models {
namespace {

// A macro rather than a constant, so that the preprocessor can join it to the raw string literals
// around it at compile time.
#define GUID "3fa85f64-5717-4562-b3fc-2c963f66afa6"
// One complete list element, with its members already in the order the encoder writes them.
// Reordering them here would break the round trip that embeds this text, even though decoding
// would still succeed.
#define COMPONENT \
  R"({"attributes":{"appliance_guid":")" GUID R"(","path":"/acl/ip","status":"enabled"},"id":"ip_acl","links":{"self":"https://s"},"type":"acl"})"

// The replacement request as the service layer builds it.
AppliancesGUIDACLIPPutRequest Replacement(std::optional<std::vector<CidrBlock>> blocks) {
  // Each level is a shared pointer that starts out null, so Data has to exist before Attributes
  // can be set, and Attributes before CidrBlocks. The blocks stay optional all the way through:
  // the caller decides between a list, an empty list and no list, and the encoder writes each of
  // them differently.
  AppliancesGUIDACLIPPutRequest request;
  request.Data = std::make_shared<AppliancesGUIDACLIPPutRequestData>();
  request.Data->Attributes = std::make_shared<AppliancesGUIDACLIPPutRequestDataAttributes>();
  request.Data->Attributes->CidrBlocks = std::move(blocks);
  request.Data->ID = "ip_acl";
  request.Data->Type = "ip_acl";
  return request;
}

// The expected texts are compared as whole strings, so a change in key order, spacing or the
// treatment of empty members shows up here. Type is "acl" in the status change but "ip_acl" in the
// replacement, while both carry the id "ip_acl".
TEST(ACLRequests, BodiesTheServiceLayerSendsAreByteExact) {
  for (std::string status : {"enabled", "disabled"}) {
    AppliancesGUIDACLPatchRequest request;
    request.Data = std::make_shared<AppliancesGUIDACLPatchRequestData>();
    request.Data->Attributes = std::make_shared<AppliancesGUIDACLPatchRequestDataAttributes>();
    request.Data->Attributes->Status = status;
    request.Data->ID = "ip_acl";
    request.Data->Type = "acl";
    EXPECT_EQ(Encode(request), R"({"data":{"attributes":{"status":")" + status + R"("},"id":"ip_acl","type":"acl"}})");
  }
  EXPECT_EQ(Encode(Replacement(std::vector<CidrBlock>{"198.51.100.1/24"})),
            R"({"data":{"attributes":{"cidr_blocks":["198.51.100.1/24"]},"id":"ip_acl","type":"ip_acl"}})");
  // An empty list is a value and is written as [], which is distinct from having no list at all.
  EXPECT_EQ(Encode(Replacement(std::vector<CidrBlock>{})),
            R"({"data":{"attributes":{"cidr_blocks":[]},"id":"ip_acl","type":"ip_acl"}})");
  // With no list the key is still written, as null. Leaving cidr_blocks out would change the body:
  // this member has no omitted form.
  EXPECT_EQ(Encode(Replacement(std::nullopt)),
            R"({"data":{"attributes":{"cidr_blocks":null},"id":"ip_acl","type":"ip_acl"}})");
}

TEST(ACLRequests, ReplacementAsBuiltFailsValidationOnItsId) {
  // Sent anyway: nothing validates requests. The nested composite takes "data".
  EXPECT_EQ(test::Describe(Replacement(std::vector<CidrBlock>{"198.51.100.1/24"})
                               .Validate(support::FormatRegistry::Default())),
            "[data:[data.id]]");
}

TEST(ACLDocuments, RoundTripFullAndMinimal) {
  // Missing values follow two rules. A list member such as data or cidr_blocks is written as null
  // when absent, so {"links":{"self":"x"}} becomes {"data":null}; links is dropped there because
  // the list document does not declare it. A single nested object is left out instead, which is
  // why {} comes back as {} for the other responses.
  test::RunCases({
      ROUND_TRIP(AppliancesGUIDACLGetResponse, "{\"data\":[" COMPONENT R"(,{"id":"ip_acl","type":"acl"}]})"),
      ROUND_TRIP(AppliancesGUIDACLGetResponse, R"({"data":[]})"),
      ROUND_TRIP(AppliancesGUIDACLGetResponse, R"({"data":null})"),
      REENCODES(AppliancesGUIDACLGetResponse, R"({"links":{"self":"x"}})", R"({"data":null})"),
      ROUND_TRIP(AppliancesGUIDACLPatchRequest, R"({"data":{"attributes":{"status":"disabled"},"id":"ip_acl","type":"acl"}})"),
      ROUND_TRIP(AppliancesGUIDACLPatchResponse,
                 R"({"data":{"attributes":{"appliance_guid":")" GUID R"(","path":"/p","status":"disabled"},)"
                 R"("id":"ip_acl","links":{"self":"https://s"},"type":"acl"},"links":{"self":"https://t"}})"),
      ROUND_TRIP(AppliancesGUIDACLPatchResponse, "{}"),
      // Blocks keep their order, duplicates included.
      ROUND_TRIP(AppliancesGUIDACLIPGetResponse,
                 R"({"data":{"attributes":{"cidr_blocks":["10.0.0.0/8","192.0.2.1","10.0.0.0/8"]},"id":"ip_acl",)"
                 R"("links":{"self":"https://s"},"type":"ip_acl"},"links":{"self":"https://t"}})"),
      ROUND_TRIP(AppliancesGUIDACLIPGetResponse, R"({"data":{"attributes":{"cidr_blocks":null}}})"),
      REENCODES(AppliancesGUIDACLIPGetResponse, R"({"data":{"attributes":{}}})",
                R"({"data":{"attributes":{"cidr_blocks":null}}})"),
      ROUND_TRIP(AppliancesGUIDACLIPGetResponse, R"({"data":{"id":"ip_acl"}})"),
      ROUND_TRIP(AppliancesGUIDACLIPGetResponse, "{}"),
      ROUND_TRIP(AppliancesGUIDACLIPPutResponse,
                 R"({"data":{"attributes":{"cidr_blocks":[]},"id":")" GUID R"(","links":{"self":"https://s"},)"
                 R"("type":"ip_acl"},"links":{"self":"https://t"}})"),
  });
}

// ACL documents give an unnamed nested failure the name of its member; the
// leaves already carry full names and keep them.
TEST(ACLDocuments, ValidationNamesNestedFailuresAfterTheirMember) {
  test::RunCases({
      VALIDATES(AppliancesGUIDACLGetResponse, "{\"data\":[" COMPONENT "]}", ""),
      VALIDATES(AppliancesGUIDACLGetResponse, R"({"data":[null,{"attributes":{"appliance_guid":"x"}},{"id":"y"}]})",
                "[data.1:[attributes:[attributes.appliance_guid]]]"),
      VALIDATES(AppliancesGUIDACLGetResponse, R"({"data":[{"id":"acl","type":"ip_acl"}]})", "[data.0:[id type]]"),
      VALIDATES(NetworkACLModelAttributes, R"({"path":"any text / at all","status":"Disabled"})",
                "[attributes.status]"),
      VALIDATES(AppliancesGUIDACLPatchRequestDataAttributes, R"({"status":""})", ""),
      VALIDATES(AppliancesGUIDACLPatchRequestDataAttributes, R"({"status":"Enabled"})", "[data.attributes.status]"),
      VALIDATES(AppliancesGUIDACLPatchRequest, R"({"data":{"attributes":{"status":"on"},"id":"ip","type":"acls"}})",
                "[data:[data.attributes:[data.attributes.status] data.id data.type]]"),
      VALIDATES(AppliancesGUIDACLPatchResponse,
                R"({"data":{"attributes":{"appliance_guid":"g","status":"enabled"},"type":"acl"}})",
                "[data:[data.attributes:[data.attributes.appliance_guid]]]"),
      // The whitelist id is never checked; the third bad block ends the walk.
      VALIDATES(AppliancesGUIDACLIPGetResponse,
                R"({"data":{"attributes":{"cidr_blocks":["10.0.0.0/8","10.0.0.1","10.0.0.0/33","::1"]},"id":"x"}})",
                "[data:[data.attributes:[data.attributes.cidr_blocks.2]]]"),
      VALIDATES(AppliancesGUIDACLIPGetResponse, R"({"data":{"type":"acl"}})", "[data:[data.type]]"),
      VALIDATES(AppliancesGUIDACLIPPutRequest, R"({"data":{"attributes":{"cidr_blocks":[""]},"id":")" GUID R"("}})",
                "[data:[data.attributes:[data.attributes.cidr_blocks.0]]]"),
      VALIDATES(AppliancesGUIDACLIPPutResponse, R"({"data":{"id":"ip_acl","type":"ip_acl"}})", "[data:[data.id]]"),
      VALIDATES(AppliancesGUIDACLIPPutResponseDataAttributes, R"({"cidr_blocks":["999.1.2.3/32","1.2.3.4/0"]})", ""),
  });
}

}  // namespace
}  // namespace quorsvc::models
