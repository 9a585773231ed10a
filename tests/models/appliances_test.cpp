/*
 * Pins the JSON forms and validation results of the appliance documents: registration, lookup,
 * listing, status change and token reset. Requests are built in code and compared byte for byte;
 * the other documents go through table rows that decode a text and then encode or validate it. The
 * two macros supply a valid resource object and an id of the wrong UUID version, which rows splice
 * into larger bodies. Failure names differ in style from those of the ACL documents, since
 * containers here add no name of their own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quorsvc/models/appliance_type.h"
#include "quorsvc/models/appliances_get_guid_response.h"
#include "quorsvc/models/appliances_get_response.h"
#include "quorsvc/models/appliances_guid_authtoken_post_response.h"
#include "quorsvc/models/appliances_patch_guid_request.h"
#include "quorsvc/models/appliances_patch_guid_response.h"
#include "quorsvc/models/appliances_post_request.h"
#include "quorsvc/models/appliances_post_response.h"
#include "tests/models/helpers.h"

namespace quorsvc::models {
namespace {

using test::kUUID;

// A fully populated appliance resource object, and a version-1 UUID.
#define MODEL                                                                                                 \
  R"({"attributes":{"auth_token":"tok-1","created":"2024-01-02T03:04:05Z","status":"enabled"},)" \
  R"("id":"3fa85f64-5717-4562-b3fc-2c963f66afa6","links":{"self":"https://api.example/appliances/1"},"type":"appliance"})"
// Differs from the id in MODEL in one digit: the third group starts with 1 instead of 4. Any
// failure it causes therefore comes from the version check and not from the general shape of the
// text.
#define UUID_V1 "3fa85f64-5717-1562-b3fc-2c963f66afa6"

// Attributes is left null in the registration, so its key is missing from the body altogether. The
// status change sets it, and the key then comes first, ahead of id and type, whatever order the
// members were assigned in.
TEST(ApplianceRequests, BodiesTheServiceLayerSendsAreByteExact) {
  AppliancesPostRequest registration;
  registration.Data = std::make_shared<AppliancesPostRequestData>();
  registration.Data->ID = std::string(kUUID);
  registration.Data->Type = "appliance";
  EXPECT_EQ(Encode(registration), R"({"data":{"id":")" + std::string(kUUID) + R"(","type":"appliance"}})");

  // The loop variable is a std::string so that the expected text can be built with +. Both
  // accepted status values are covered.
  for (std::string status : {"enabled", "disabled"}) {
    AppliancesPatchGUIDRequest change;
    change.Data = std::make_shared<AppliancesPatchGUIDRequestData>();
    change.Data->Attributes = std::make_shared<AppliancesPatchGUIDRequestDataAttributes>();
    change.Data->Attributes->Status = status;
    change.Data->ID = std::string(kUUID);
    change.Data->Type = "appliance";
    EXPECT_EQ(Encode(change), R"({"data":{"attributes":{"status":")" + status + R"("},"id":")" + std::string(kUUID) +
                                  R"(","type":"appliance"}})");
  }
}

TEST(ApplianceDocuments, RoundTripFullAndMinimal) {
  // The listing writes data even when there is none, so {} becomes {"data":null}, whereas the
  // single-appliance answers leave it out and {} stays {}. A null entry inside the list is kept in
  // its place. Attributes of a registration request are free-form, which is why 1.50 and the inner
  // null survive, and created is plain text that may hold "yesterday".
  test::RunCases({
      ROUND_TRIP(AppliancesModel, MODEL),
      ROUND_TRIP(AppliancesModel, "{}"),
      ROUND_TRIP(AppliancesGetResponse,
                 "{\"data\":[" MODEL R"(,null],"links":{"next":"https://n","self":"https://s"},"meta":{"total":2}})"),
      ROUND_TRIP(AppliancesGetResponse, R"({"data":[]})"),
      ROUND_TRIP(AppliancesGetResponse, R"({"data":null})"),
      REENCODES(AppliancesGetResponse, "{}", R"({"data":null})"),
      ROUND_TRIP(AppliancesGetGUIDResponse, "{\"data\":" MODEL "}"),
      ROUND_TRIP(AppliancesGetGUIDResponse, "{}"),
      ROUND_TRIP(AppliancesGUIDAuthtokenPostResponse, "{\"data\":" MODEL R"(,"links":{"self":"https://s"}})"),
      ROUND_TRIP(AppliancesPostRequest,
                 R"({"data":{"attributes":{"free":["form",1.50,{"x":null}]},"id":"x","type":"appliance"}})"),
      ROUND_TRIP(AppliancesPostRequest, R"({"data":{}})"),
      ROUND_TRIP(AppliancesPostResponse,
                 R"({"data":{"attributes":{"auth_token":"t","created":"yesterday","status":"disabled"},"id":"i",)"
                 R"("links":{"self":"https://s"},"type":"appliance"},"links":{"self":"https://t"}})"),
      ROUND_TRIP(AppliancesPatchGUIDRequest, R"({"data":{"attributes":{"status":"enabled"},"id":"i","type":"t"}})"),
      ROUND_TRIP(AppliancesPatchGUIDResponse,
                 R"({"data":{"attributes":{"created":"c","status":"enabled"},"id":"i","links":{"a":"b"},)"
                 R"("type":"appliance"},"links":{"self":"https://s"}})"),
      ROUND_TRIP(AppliancesPatchGUIDResponse, "{}"),
  });
}

TEST(ApplianceDocuments, ReadingIsTolerantWritingFollowsTheTable) {
  // Decoding accepts any key order and unknown keys; encoding writes declared members in a fixed
  // order and link names sorted, so z, a comes back as a, z. In the row with empty values, status,
  // id, links and type all vanish and extra is unknown, yet attributes remains as {} because the
  // object itself was present.
  test::RunCases({
      // Keys come back in table order whatever order they arrived in.
      REENCODES(AppliancesModel, R"({"type":"appliance","links":{"z":"1","a":"2"},"id":"i"})",
                R"({"id":"i","links":{"a":"2","z":"1"},"type":"appliance"})"),
      // A status-change answer has no auth_token member: one sent is dropped.
      REENCODES(AppliancesPatchGUIDResponse, R"({"data":{"attributes":{"auth_token":"t","status":"enabled"}}})",
                R"({"data":{"attributes":{"status":"enabled"}}})"),
      // The lookup answer keeps it (the service layer ignores it there).
      ROUND_TRIP(AppliancesGetGUIDResponse, R"({"data":{"attributes":{"auth_token":"t"}}})"),
      // Null and empty values are left out; empty attributes stay an object.
      REENCODES(AppliancesModel, R"({"attributes":{"status":""},"id":null,"links":{},"type":null,"extra":[1]})",
                R"({"attributes":{}})"),
      REENCODES(AppliancesGetResponse, R"({"data":null,"links":null,"meta":null})", R"({"data":null})"),
  });
}

TEST(ApplianceDocuments, ValidationNamesPassThroughContainers) {
  // Nested composites are unnamed here, so the brackets alone show the depth:
  // [[[attributes.status]]] is the document, then data, then attributes. The leaf names depend on
  // the type: the shared model reports attributes.status, while types declared for one request or
  // answer prefix data. In the listing row, entry 0 is null and skipped, entry 1 passes, and entry
  // 2 fails on type, which ends the walk before the bad id in entry 3. The result is [[type]],
  // with no index to tell which entry failed.
  test::RunCases({
      VALIDATES(AppliancesModel, MODEL, ""),
      VALIDATES(AppliancesModel, R"({"attributes":{"status":"Enabled"},"id":"nope","type":"Appliance"})",
                "[[attributes.status] id type]"),
      VALIDATES(AppliancesModel, R"({"attributes":{"status":"disabled "}})", "[[attributes.status]]"),
      VALIDATES(AppliancesModel, R"({"id":")" UUID_V1 R"("})", "[id]"),
      // Empty members are not checked; created is never checked in either form.
      VALIDATES(AppliancesModel, R"({"attributes":{"created":"not a date","status":""},"id":"","type":""})", ""),
      VALIDATES(AppliancesGetGUIDResponse, R"({"data":{"type":"x"}})", "[[type]]"),
      VALIDATES(AppliancesGUIDAuthtokenPostResponse, R"({"data":{"attributes":{"status":"on"}}})",
                "[[[attributes.status]]]"),
      // Missing entries are skipped; the first failing entry ends the walk.
      VALIDATES(AppliancesGetResponse, "{\"data\":[null," MODEL R"(,{"type":"x"},{"id":"bad"}]})", "[[type]]"),
      VALIDATES(AppliancesPostRequest, R"({"data":{"attributes":"anything","id":")" UUID_V1 R"(","type":"acl"}})",
                "[[data.id data.type]]"),
      VALIDATES(AppliancesPostResponse,
                R"({"data":{"attributes":{"created":"x","status":"Enabled"},"id":"bad","type":"appliance"}})",
                "[[[data.attributes.status] data.id]]"),
      VALIDATES(AppliancesPatchGUIDRequest, R"({"data":{"attributes":{"status":"enable"},"type":"appliances"}})",
                "[[[data.attributes.status] data.type]]"),
      VALIDATES(AppliancesPatchGUIDResponse, R"({"data":{"attributes":{"status":"on"},"id":")" UUID_V1 R"("}})",
                "[[[data.attributes.status] data.id]]"),
  });
}

// Both string types accept one exact text, with no folding of case and no trimming. They report an
// unnamed failure, because the document holding the value is what supplies a name such as type or
// data.type.
TEST(ApplianceTypes, CheckExactlyAndCarryNoNameOfTheirOwn) {
  const auto& formats = support::FormatRegistry::Default();
  EXPECT_EQ(AppliancesType("appliance").Validate(formats), nullptr);
  EXPECT_EQ(ApplianceType("appliance").Validate(formats), nullptr);
  // The empty string fails here, though a document with "type":"" passes. Skipping empty members
  // is therefore done by the containing document before it calls Validate, and not by these types.
  for (const char* bad : {"Appliance", "appliances", "", "appliance "}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(test::Describe(AppliancesType(bad).Validate(formats)), "<unnamed>");
    EXPECT_EQ(test::Describe(ApplianceType(bad).Validate(formats)), "<unnamed>");
  }
}

}  // namespace
}  // namespace quorsvc::models
