/*
 * Pins the JSON form and the validation results of the passphrase documents. The request test
 * fills fields and encodes them, while the other two hand tables to RunCases, where each row
 * decodes its text into a new document and then encodes or validates it. Decoding does not check
 * formats: a malformed appliance_guid survives a round trip, and only Validate may report it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quorsvc/models/appliances_guid_pass_get_phrases_response.h"
#include "quorsvc/models/appliances_guid_pass_phrase_get_response.h"
#include "quorsvc/models/appliances_guid_pass_phrases_post_request.h"
#include "quorsvc/models/appliances_guid_pass_phrases_post_response.h"
#include "tests/models/helpers.h"

namespace quorsvc::models {
namespace {

// The argument must be a string literal, since it is joined to its neighbours by literal
// concatenation: ENTRY("x") yields appliance_guid "x" and id "pp-x". Keys stand in the encoder's
// order so that entries survive a byte-exact round trip.
#define ENTRY(guid) \
  R"({"attributes":{"appliance_guid":")" guid R"(","created":"2024-05-06T07:08:09Z"},"id":"pp-)" guid R"(","links":{"self":"https://s"}})"
#define GUID "3fa85f64-5717-4562-b3fc-2c963f66afa6"

// An empty ID or Type is left out rather than written as "", yet data remains as {} when both are
// empty.
TEST(PassphraseRequests, GenerationBodyIsByteExact) {
  struct Case {
    std::string id, type, expected;
  } cases[] = {
      {"backup-1", "passphrase", R"({"data":{"id":"backup-1","type":"passphrase"}})"},
      {"", "passphrase", R"({"data":{"type":"passphrase"}})"},
      {"", "", R"({"data":{}})"},
  };
  for (const auto& c : cases) {
    AppliancesGUIDPassPhrasesPostRequest request;
    request.Data = std::make_shared<AppliancesGUIDPassPhrasesPostRequestData>();
    request.Data->ID = c.id;
    request.Data->Type = c.type;
    EXPECT_EQ(Encode(request), c.expected);
  }
}

TEST(PassphraseDocuments, RoundTripFullAndMinimal) {
  // Null and empty lists stay distinct: [] comes back as [], whereas a missing data key is written
  // as null.
  test::RunCases({
      ROUND_TRIP(AppliancesGUIDPassGetPhrasesResponse,
                 "{\"data\":[" ENTRY(GUID) "," ENTRY("x") R"(],"links":{"self":"https://s"}})"),
      ROUND_TRIP(AppliancesGUIDPassGetPhrasesResponse, R"({"data":[]})"),
      ROUND_TRIP(AppliancesGUIDPassGetPhrasesResponse, R"({"data":null})"),
      REENCODES(AppliancesGUIDPassGetPhrasesResponse, R"({"links":{}})", R"({"data":null})"),
      // Entries without attributes keep their id.
      ROUND_TRIP(AppliancesGUIDPassGetPhrasesResponse, R"({"data":[{"id":"a"},{"id":"b"}]})"),
      ROUND_TRIP(AppliancesGUIDPassPhraseGetResponse,
                 R"({"data":{"attributes":{"appliance_guid":"not a uuid","created":"c","passphrase":"s3cr3t w0rds"},)"
                 R"("id":"pp","links":{"self":"https://s"},"type":"passphrase"},"links":{"self":"https://t"}})"),
      ROUND_TRIP(AppliancesGUIDPassPhraseGetResponse, "{}"),
      ROUND_TRIP(AppliancesGUIDPassPhrasesPostResponse,
                 R"({"data":{"attributes":{"appliance_guid":")" GUID R"(","created":"c"},"id":"pp",)"
                 R"("links":{"self":"https://s"},"type":"passphrase"},"links":{"self":"https://t"}})"),
      // The generation answer has no clear text: a passphrase sent along is dropped.
      REENCODES(AppliancesGUIDPassPhrasesPostResponse, R"({"data":{"attributes":{"passphrase":"p"}}})",
                R"({"data":{"attributes":{}}})"),
  });
}

// Passphrase documents nest composites like the documents and name only the
// leaves: no list index, no "data" or "attributes" on the way down.
TEST(PassphraseDocuments, ValidationNestsCompositesWithoutNamingThem) {
  // In the list, a null entry is skipped and checking stops at the first bad one, so "bad" and
  // "worse" give a single leaf. Sibling fields are collected instead: the last row reports both
  // the GUID and the type. Empty strings pass, and type is matched case-sensitively.
  test::RunCases({
      VALIDATES(AppliancesGUIDPassGetPhrasesResponse, "{\"data\":[" ENTRY(GUID) "]}", ""),
      VALIDATES(AppliancesGUIDPassGetPhrasesResponse,
                "{\"data\":[" ENTRY(GUID) ",null," ENTRY("bad") "," ENTRY("worse") "]}",
                "[[[attributes.appliance_guid]]]"),
      VALIDATES(AppliancePassphraseLinkAttributes, R"({"appliance_guid":"","created":"no date at all"})", ""),
      VALIDATES(AppliancesGUIDPassPhraseGetResponse,
                R"({"data":{"attributes":{"appliance_guid":"not a uuid"},"type":""}})", ""),
      VALIDATES(AppliancesGUIDPassPhraseGetResponse, R"({"data":{"attributes":{},"type":"Passphrase"}})",
                "[[data.type]]"),
      VALIDATES(AppliancesGUIDPassPhrasesPostRequest, R"({"data":{"id":"anything","type":"passphrase"}})", ""),
      VALIDATES(AppliancesGUIDPassPhrasesPostRequest, R"({"data":{"type":"passphrases"}})", "[[data.type]]"),
      VALIDATES(AppliancesGUIDPassPhrasesPostResponse,
                R"({"data":{"attributes":{"appliance_guid":"bad"},"type":"acl"}})",
                "[[[data.attributes.appliance_guid] data.type]]"),
  });
}

}  // namespace
}  // namespace quorsvc::models
