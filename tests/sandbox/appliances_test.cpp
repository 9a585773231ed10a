// Registration, tokens and roles, status changes and deregistration.
#include <regex>

#include "tests/testsupport/sandbox_fixture.h"

namespace sandboxtest {
namespace {

// The tests send HTTP calls to the sandbox through the fixture's Call and compare status, document
// and error detail; a nullopt token means the call carries none. Each test starts with no
// appliances and builds its state through Register, which returns the new appliance's token. Age
// moves a registration into the past, so the 24-hour rule can be tested without waiting. Refused
// changes are often followed by a lookup, to show that the stored record did not move.
const std::regex kRfc3339Utc(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");

TEST_F(SandboxTest, RegistrationAnswersTheCreatedDocument) {
  const std::string guid = NewGuid();
  std::string upper = guid;
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF, and plain char may be signed.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  // The ID goes out in upper case while the checks below expect the lower-case one. No token is
  // sent, since an appliance has none before it registers.
  const Reply r = Call("POST", "/appliances", std::nullopt, RegistrationBody(upper));
  ASSERT_EQ(r.status, 201) << r.body;
  EXPECT_EQ(r.content_type, "application/vnd.api+json");
  const json& data = r.doc.at("data");
  EXPECT_EQ(data.at("id"), guid);  // stored in canonical form
  EXPECT_EQ(data.at("type"), "appliance");
  EXPECT_EQ(data.at("links").at("self"), "/appliances/" + guid);
  EXPECT_EQ(data.at("attributes").at("status"), "enabled");
  // The pattern must match the whole string: seconds precision and a literal Z, so neither
  // fractions nor a numeric offset would pass.
  EXPECT_TRUE(std::regex_match(data.at("attributes").at("created").get<std::string>(), kRfc3339Utc)) << r.body;
  const std::string token = data.at("attributes").at("auth_token");
  EXPECT_EQ(token.size(), 48u);

  // The token it issued is the appliance's own; a second registration is refused.
  EXPECT_EQ(Call("POST", Path(guid, "/passphrases"), token, PassphraseBody("p")).status, 200);
  // This time the ID is sent in lower case. The conflict shows that both spellings lead to the
  // same record.
  const Reply again = Call("POST", "/appliances", std::nullopt, RegistrationBody(guid));
  EXPECT_EQ(again.status, 409);
  // The entire error object is compared, so an additional member would fail the test as well;
  // status is a number here, not a string.
  EXPECT_EQ(again.Error(), (json{{"detail", "Appliance " + guid + " is registered already."},
                                 {"status", 409},
                                 {"title", "Conflict"}}));

  // A lookup shows the record but never the token.
  const Reply lookup = Call("GET", Path(guid), kTokens.admin);
  ASSERT_EQ(lookup.status, 200);
  EXPECT_EQ(lookup.doc.at("data").at("attributes"),
            (json{{"created", data.at("attributes").at("created")}, {"status", "enabled"}}));
}

TEST_F(SandboxTest, RegistrationRefusesWhatIsNotAVersion4Registration) {
  const std::string guid = NewGuid();
  // The rows go from text that does not parse, through a missing "data" object, to a wrong type or
  // ID. The details quote strings, as in 'acl', but print other values bare, as in 42 or null. The
  // UUID starting 6ba7b810 is well formed, but its third group "11d1" marks version 1. The hundred
  // nested arrays are valid JSON, so only the depth limit explains their message.
  const struct {
    std::string body;
    std::string detail;
  } cases[] = {
      {"not json", "The request body is not a JSON document."},
      {"[]", "The request body must be a JSON:API document with a \"data\" object."},
      {"{}", "The request body must be a JSON:API document with a \"data\" object."},
      {R"({"data":[]})", "The request body must be a JSON:API document with a \"data\" object."},
      {R"({"data":{"id":")" + guid + R"("}})", "data.type must be \"appliance\", received null."},
      {R"({"data":{"id":")" + guid + R"(","type":"acl"}})", "data.type must be \"appliance\", received 'acl'."},
      {R"({"data":{"id":42,"type":"appliance"}})", "data.id must be a version-4 UUID, received 42."},
      {R"({"data":{"type":"appliance"}})", "data.id must be a version-4 UUID, received null."},
      {R"({"data":{"id":"6ba7b810-9dad-11d1-80b4-00c04fd430c8","type":"appliance"}})",
       "data.id must be a version-4 UUID, received '6ba7b810-9dad-11d1-80b4-00c04fd430c8'."},
      {R"({"data":{"id":"{)" + guid + R"(}","type":"appliance"}})",
       "data.id must be a version-4 UUID, received '{" + guid + "}'."},
      {std::string(100, '[') + std::string(100, ']'), "The request body is nested more than 32 levels deep."},
  };
  for (const auto& c : cases) {
    const Reply r = Call("POST", "/appliances", std::nullopt, c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    // Without the skip, Error() would be read from an answer that may not be an error document.
    if (r.status != 400) continue;
    EXPECT_EQ(r.Error(), (json{{"detail", c.detail}, {"status", 400}, {"title", "Bad Request"}})) << c.body;
  }
  // None of the refused bodies may have left a record behind.
  EXPECT_EQ(Call("GET", "/appliances").doc.at("data"), json::array());
}

// Each endpoint accepts the token quorctl sends for it and refuses every other.
TEST_F(SandboxTest, EveryEndpointAcceptsItsOwnTokenOnly) {
  // The values index the tokens array below, so both must keep the same order: kNone is 0 and
  // picks nullopt, kOther is 6 and picks the foreign token. A new kind of caller needs an entry in
  // the enum, the array and the inner loop.
  enum Who { kNone, kBogus, kAdmin, kSuper, kMfr, kOwn, kOther };
  const struct {
    std::string method, tail;
    // A plain function pointer is enough because the lambdas capture nothing. It receives the guid
    // since a status body has to name its appliance; null means the call has no body.
    std::string (*body)(const std::string& guid);
    std::vector<Who> accepted;
    int success;
  } endpoints[] = {
      {"GET", "", nullptr, {kAdmin}, 200},
      {"PATCH", "", [](const std::string& g) { return StatusBody(g, "disabled"); }, {kAdmin}, 200},
      {"DELETE", "", nullptr, {kMfr}, 200},
      {"POST", "/authtoken", nullptr, {kAdmin}, 200},
      {"GET", "/passphrases", nullptr, {kSuper}, 200},
      {"POST", "/passphrases", [](const std::string&) { return PassphraseBody("fresh"); }, {kOwn}, 200},
      {"GET", "/passphrases/kept", nullptr, {kSuper}, 200},
      {"GET", "/acl", nullptr, {kSuper}, 200},
      {"PATCH", "/acl", [](const std::string&) { return AclSwitchBody("enabled"); }, {kAdmin}, 200},
      {"GET", "/acl/ip", nullptr, {kAdmin, kOwn}, 200},
      {"PUT", "/acl/ip", [](const std::string&) { return WhitelistBody({"10.0.0.0/8"}); }, {kAdmin}, 200},
      {"GET", "/audit-log", nullptr, {kAdmin}, 200},
  };
  // This appliance is registered once and never addressed by a path, so its token remains valid
  // for all rounds. It stands for a genuine appliance token used on someone else's record.
  const std::string other = Register(NewGuid());
  for (const auto& e : endpoints) {
    for (Who who : {kNone, kBogus, kAdmin, kSuper, kMfr, kOwn, kOther}) {
      // A fresh appliance each time: a success may change or remove it.
      const std::string guid = NewGuid();
      const std::string own = Register(guid);
      // The passphrase "kept" must exist before the calls, or the row reading /passphrases/kept
      // would have nothing to find.
      ASSERT_EQ(Call("POST", Path(guid, "/passphrases"), own, PassphraseBody("kept")).status, 200);
      const std::optional<std::string> tokens[] = {
          std::nullopt, "bogus", kTokens.admin, kTokens.superadmin, kTokens.manufacturer, own, other};
      const bool accepted = std::find(e.accepted.begin(), e.accepted.end(), who) != e.accepted.end();
      // 401 means the token is missing or unknown; 403 means it is known but not allowed here. On
      // /acl/ip, for example, kOwn gets 200, kOther 403 and kBogus 401.
      const int expected = accepted ? e.success : (who == kNone || who == kBogus) ? 401 : 403;
      const Reply r = Call(e.method, Path(guid, e.tail), tokens[who], e.body ? e.body(guid) : "");
      EXPECT_EQ(r.status, expected) << e.method << " " << e.tail << " with token #" << who << ": " << r.body;
      // The error document is inspected only if the refusal had the expected status; the failure
      // itself is already reported above.
      if (!accepted && r.status == expected) {
        EXPECT_EQ(r.Error().at("status"), expected);
        EXPECT_FALSE(r.Error().at("detail").get<std::string>().empty());
      }
    }
  }
}

TEST_F(SandboxTest, ResetIssuesANewTokenAndRevokesTheOldOne) {
  const std::string guid = NewGuid();
  const std::string first = Register(guid);
  const Reply reset = Call("POST", Path(guid, "/authtoken"), kTokens.admin);
  ASSERT_EQ(reset.status, 200) << reset.body;
  EXPECT_EQ(reset.doc.at("data").at("id"), guid);
  const std::string second = reset.doc.at("data").at("attributes").at("auth_token");
  EXPECT_NE(second, first);

  const Reply old = Call("POST", Path(guid, "/passphrases"), first, PassphraseBody("a"));
  // After a reset the old token is unknown, hence 401. A disabled appliance's token, by contrast,
  // is still recognised and gets 403.
  EXPECT_EQ(old.status, 401);
  EXPECT_EQ(old.Error().at("detail"), "The X-Auth-Token is not valid.");
  EXPECT_EQ(Call("POST", Path(guid, "/passphrases"), second, PassphraseBody("a")).status, 200);
}

TEST_F(SandboxTest, StatusChangesFollowTheDocumentAndGateTheAppliancesOwnToken) {
  const std::string guid = NewGuid();
  const std::string token = Register(guid);

  const Reply disabled = Call("PATCH", Path(guid), kTokens.admin, StatusBody(guid, "disabled"));
  ASSERT_EQ(disabled.status, 200) << disabled.body;
  EXPECT_EQ(disabled.doc.at("data").at("attributes").at("status"), "disabled");
  // Unlike a token reset, a status change must not reveal the token in its answer.
  EXPECT_FALSE(disabled.doc.at("data").at("attributes").contains("auth_token"));
  EXPECT_EQ(Call("GET", Path(guid), kTokens.admin).doc.at("data").at("attributes").at("status"), "disabled");

  // A disabled appliance may not act for itself.
  const Reply refused = Call("POST", Path(guid, "/passphrases"), token, PassphraseBody("p"));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.Error().at("detail"), "Appliance " + guid + " is disabled.");

  // This ID is never registered, yet the expected complaint is that it differs from the path's,
  // not that it is unknown.
  const std::string other = NewGuid();
  // Status values are case-sensitive, and an empty string is reported as '' while a missing one is
  // reported as null. The rows with a wrong or missing ID ask for "enabled", so applying one by
  // mistake would show in the lookup after the loop.
  const struct {
    std::string body, detail;
  } bad[] = {
      {StatusBody(guid, "Enabled"), "data.attributes.status must be \"enabled\" or \"disabled\", received 'Enabled'."},
      {StatusBody(guid, ""), "data.attributes.status must be \"enabled\" or \"disabled\", received ''."},
      {R"({"data":{"id":")" + guid + R"(","type":"appliance"}})",
       "data.attributes.status must be \"enabled\" or \"disabled\", received null."},
      {StatusBody(other, "enabled"),
       "data.id must name the appliance of the path, " + guid + ", received '" + other + "'."},
      {R"({"data":{"attributes":{"status":"enabled"},"type":"appliance"}})",
       "data.id must name the appliance of the path, " + guid + ", received null."},
      {"{}", "The request body must be a JSON:API document with a \"data\" object."},
  };
  for (const auto& c : bad) {
    const Reply r = Call("PATCH", Path(guid), kTokens.admin, c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    if (r.status == 400) {
      EXPECT_EQ(r.Error().at("detail"), c.detail) << c.body;
    }
  }
  EXPECT_EQ(Call("GET", Path(guid), kTokens.admin).doc.at("data").at("attributes").at("status"), "disabled");

  // Enabling the appliance makes its existing token work again; no new one is issued.
  ASSERT_EQ(Call("PATCH", Path(guid), kTokens.admin, StatusBody(guid, "enabled")).status, 200);
  EXPECT_EQ(Call("POST", Path(guid, "/passphrases"), token, PassphraseBody("p")).status, 200);
}

TEST_F(SandboxTest, DeregistrationOnlyWithinADayOfRegistration) {
  const std::string young = NewGuid();
  const std::string young_token = Register(young);
  // The ages 23 and 25 lie an hour to each side of the 24-hour limit, so the time the test itself
  // takes cannot tip the result.
  Age(young, 23);
  const Reply gone = Call("DELETE", Path(young), kTokens.manufacturer);
  ASSERT_EQ(gone.status, 200) << gone.body;
  EXPECT_EQ(Call("GET", Path(young), kTokens.admin).status, 404);
  // The token goes away with the record, so this is 401, whereas the admin's lookup of the removed
  // appliance gives 404.
  EXPECT_EQ(Call("POST", Path(young, "/passphrases"), young_token, PassphraseBody("p")).status, 401);
  EXPECT_EQ(Call("POST", "/appliances", std::nullopt, RegistrationBody(young)).status, 201);  // the ID is free again

  const std::string old = NewGuid();
  Register(old);
  const std::string registered = Call("GET", Path(old), kTokens.admin).doc["data"]["attributes"]["created"];
  Age(old, 25);
  const std::string aged = Call("GET", Path(old), kTokens.admin).doc["data"]["attributes"]["created"];
  // Timestamps of fixed width in UTC sort as text in the same order as in time, so comparing
  // strings is enough.
  EXPECT_LT(aged, registered);
  const Reply refused = Call("DELETE", Path(old), kTokens.manufacturer);
  EXPECT_EQ(refused.status, 403);
  // The message has to quote the shifted time, which is why it is read again after aging.
  EXPECT_EQ(refused.Error().at("detail"), "Appliance " + old + " was registered at " + aged +
                                              "; an appliance can only be deregistered within 24 hours of its "
                                              "registration.");
  EXPECT_EQ(Call("GET", Path(old), kTokens.admin).status, 200);
}

TEST_F(SandboxTest, AgingTakesHoursFromTheAdminOnly) {
  const std::string guid = NewGuid();
  const std::string own = Register(guid);
  const std::string age = "/_sandbox/appliances/" + guid + "/age";
  // Hours must be present, whole, positive and not too large; 876001 meets all but the last
  // condition.
  for (const std::string query : {"", "?hours=0", "?hours=-3", "?hours=x", "?hours=876001"}) {
    EXPECT_EQ(Call("POST", age + query, kTokens.admin).status, 400) << query;
  }
  // The number has to be a JSON number: "5" in quotes is refused, while 48 without quotes is
  // accepted further down.
  EXPECT_EQ(Call("POST", age, kTokens.admin, R"({"hours":"5"})").status, 400);
  // The hours are valid in these three calls, so each status comes from something else: the wrong
  // token, no token, or an appliance that does not exist.
  EXPECT_EQ(Call("POST", age + "?hours=5", own).status, 403);
  EXPECT_EQ(Call("POST", age + "?hours=5").status, 401);
  EXPECT_EQ(Call("POST", "/_sandbox/appliances/" + NewGuid() + "/age?hours=5", kTokens.admin).status, 404);
  EXPECT_EQ(Call("POST", age, kTokens.admin, R"({"hours":48})").status, 200);
  // Being refused here proves that the 48 hours took effect, since a fresh appliance could still
  // be deregistered.
  EXPECT_EQ(Call("DELETE", Path(guid), kTokens.manufacturer).status, 403);
}

TEST_F(SandboxTest, CollectionListsAppliancesWithoutTheirTokens) {
  const std::string a = NewGuid(), b = NewGuid();
  Register(a);
  Register(b);
  const Reply r = Call("GET", "/appliances");
  ASSERT_EQ(r.status, 200);
  ASSERT_EQ(r.doc.at("data").size(), 2u);
  // The list is expected in the order in which the two were registered.
  EXPECT_EQ(r.doc["data"][0]["id"], a);
  EXPECT_EQ(r.doc["data"][1]["id"], b);
  EXPECT_FALSE(r.doc["data"][0]["attributes"].contains("auth_token"));
  EXPECT_EQ(r.doc.at("meta").at("count"), 2);
}

}  // namespace
}  // namespace sandboxtest
