// Passphrases and the access-control endpoints.
#include <regex>

#include "sandbox/wire.h"
#include "tests/testsupport/sandbox_fixture.h"

namespace sandboxtest {
namespace {

// The appliance's own token stores four passphrases, and the superadmin token lists them and reads
// them one by one. The secret may appear in the single read alone: both the POST answer and the
// list entries must lack the attribute.
TEST_F(SandboxTest, PassphrasesAreGeneratedUnderTheCallersIdAndReadBackInClear) {
  const std::string guid = NewGuid();
  const std::string token = Register(guid);
  const std::string odd_id = "a/b c%?#é";  // one path segment once percent-encoded
  const std::string fifty(50, 'x');
  // A limit of 50 counted in bytes would see 100 here and refuse the ID, so this one passes only
  // if characters are counted.
  const std::string fifty_wide = [] {
    std::string s;
    for (int i = 0; i < 50; ++i) s += "é";  // 50 characters, 100 bytes
    return s;
  }();

  std::vector<std::string> ids = {"first", odd_id, fifty, fifty_wide};
  for (const std::string& id : ids) {
    const Reply r = Call("POST", Path(guid, "/passphrases"), token, PassphraseBody(id));
    ASSERT_EQ(r.status, 200) << id << ": " << r.body;
    EXPECT_EQ(r.doc["data"]["id"], id);
    EXPECT_EQ(r.doc["data"]["type"], "passphrase");
    EXPECT_EQ(r.doc["data"]["attributes"]["appliance_guid"], guid);
    EXPECT_FALSE(r.doc["data"]["attributes"].contains("passphrase"));  // only the read shows it
  }

  const Reply list = Call("GET", Path(guid, "/passphrases"), kTokens.superadmin);
  ASSERT_EQ(list.status, 200) << list.body;
  ASSERT_EQ(list.doc.at("data").size(), ids.size());
  // Entry i is compared with ids[i], so the list must come in the order of creation, with each odd
  // ID returned unescaped.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const json& entry = list.doc["data"][i];
    EXPECT_EQ(entry.at("id"), ids[i]);
    EXPECT_EQ(entry.at("attributes").at("appliance_guid"), guid);
    EXPECT_TRUE(entry.at("attributes").contains("created"));
    EXPECT_FALSE(entry.contains("type"));
    EXPECT_FALSE(entry.at("attributes").contains("passphrase"));
  }

  // Six groups of five joined by hyphens, 35 characters in total. The digits 0 and 1 are outside
  // the alphabet.
  const std::regex shape("([a-z2-9]{5}-){5}[a-z2-9]{5}");
  std::set<std::string> secrets;
  for (const std::string& id : ids) {
    // Without the encoding, the slash in odd_id would split the path into two segments and its
    // question mark would begin a query.
    const Reply r = Call("GET", Path(guid, "/passphrases/" + sandbox::PercentEncode(id)), kTokens.superadmin);
    ASSERT_EQ(r.status, 200) << id << ": " << r.body;
    EXPECT_EQ(r.doc["data"]["id"], id);
    EXPECT_EQ(r.doc["data"]["attributes"]["appliance_guid"], guid);
    const std::string secret = r.doc["data"]["attributes"]["passphrase"];
    EXPECT_TRUE(std::regex_match(secret, shape)) << secret;
    secrets.insert(secret);
  }
  // The set drops repeats, so equal sizes mean that each ID got a secret of its own.
  EXPECT_EQ(secrets.size(), ids.size());

  const Reply missing = Call("GET", Path(guid, "/passphrases/nope"), kTokens.superadmin);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.Error().at("detail"), "No passphrase is stored under the ID 'nope' for appliance " + guid + ".");
}

// One passphrase is stored first; then a repeated ID and four malformed bodies are refused. The
// count at the end shows that no refusal stored anything.
TEST_F(SandboxTest, PassphraseIdsMustBeFreshAndOneToFiftyCharacters) {
  const std::string guid = NewGuid();
  const std::string token = Register(guid);
  ASSERT_EQ(Call("POST", Path(guid, "/passphrases"), token, PassphraseBody("taken")).status, 200);

  const Reply taken = Call("POST", Path(guid, "/passphrases"), token, PassphraseBody("taken"));
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(taken.Error(), (json{{"detail", "A passphrase is stored under the ID 'taken' already."},
                                 {"status", 409},
                                 {"title", "Conflict"}}));
  // The detail echoes what was received: strings stand in single quotes, even the empty one, while
  // the number 7 stands bare.
  const struct {
    std::string body, detail;
  } bad[] = {
      {PassphraseBody(""), "data.id must be a passphrase ID of 1 to 50 characters, received ''."},
      {PassphraseBody(std::string(51, 'x')),
       "data.id must be a passphrase ID of 1 to 50 characters, received '" + std::string(51, 'x') + "'."},
      {R"({"data":{"id":7,"type":"passphrase"}})", "data.id must be a passphrase ID of 1 to 50 characters, received 7."},
      {R"({"data":{"id":"x","type":"appliance"}})", "data.type must be \"passphrase\", received 'appliance'."},
  };
  for (const auto& c : bad) {
    const Reply r = Call("POST", Path(guid, "/passphrases"), token, c.body);
    EXPECT_EQ(r.status, 400) << c.body;
    // The error document is read only when the status is the expected one, so a wrongly accepted
    // body is reported once and the loop goes on to the next.
    if (r.status == 400) {
      EXPECT_EQ(r.Error().at("detail"), c.detail);
    }
  }
  EXPECT_EQ(Call("GET", Path(guid, "/passphrases"), kTokens.superadmin).doc.at("data").size(), 1u);
}

// The component is compared whole in its initial state and after the switch, so a missing or extra
// member fails the test as surely as a wrong status.
TEST_F(SandboxTest, AclComponentSwitchesAndReportsItsPath) {
  const std::string guid = NewGuid();
  Register(guid);
  const json component = {{"attributes",
                           {{"appliance_guid", guid}, {"path", "/appliances/" + guid + "/acl/ip"}, {"status", "disabled"}}},
                          {"id", "ip_acl"},
                          {"links", {{"self", "/appliances/" + guid + "/acl/ip"}}},
                          {"type", "acl"}};
  const Reply initial = Call("GET", Path(guid, "/acl"), kTokens.superadmin);
  ASSERT_EQ(initial.status, 200);
  EXPECT_EQ(initial.doc, (json{{"data", json::array({component})}}));

  const Reply on = Call("PATCH", Path(guid, "/acl"), kTokens.admin, AclSwitchBody("enabled"));
  ASSERT_EQ(on.status, 200) << on.body;
  // A copy with one member changed: the switch may alter the status and nothing else, in its own
  // answer as well as in the next read.
  json enabled = component;
  enabled["attributes"]["status"] = "enabled";
  EXPECT_EQ(on.doc.at("data"), enabled);
  EXPECT_EQ(Call("GET", Path(guid, "/acl"), kTokens.superadmin).doc.at("data").at(0), enabled);

  // Two bodies carry a status that is neither "enabled" nor "disabled". The other two have a good
  // status but a wrong id or a wrong type, so each of these members has to be checked.
  for (const std::string& body :
       {AclSwitchBody("on"), AclSwitchBody(""),
        json{{"data", {{"attributes", {{"status", "enabled"}}}, {"id", "mac_acl"}, {"type", "acl"}}}}.dump(),
        json{{"data", {{"attributes", {{"status", "enabled"}}}, {"id", "ip_acl"}, {"type", "ip_acl"}}}}.dump()}) {
    EXPECT_EQ(Call("PATCH", Path(guid, "/acl"), kTokens.admin, body).status, 400) << body;
  }
  EXPECT_EQ(Call("GET", Path(guid, "/acl"), kTokens.superadmin).doc["data"][0]["attributes"]["status"], "enabled");
}

// Each PUT sets the complete list. Refused ones must leave the stored list untouched, which is why
// the same blocks are expected again after both loops of bad input.
TEST_F(SandboxTest, WhitelistIsReplacedAsAWholeKeepingOrderAndDuplicates) {
  const std::string guid = NewGuid();
  Register(guid);
  const Reply empty = Call("GET", Path(guid, "/acl/ip"), kTokens.admin);
  ASSERT_EQ(empty.status, 200);
  EXPECT_EQ(empty.doc.at("data"),
            (json{{"attributes", {{"cidr_blocks", json::array()}}},
                  {"id", "ip_acl"},
                  {"links", {{"self", "/appliances/" + guid + "/acl/ip"}}},
                  {"type", "ip_acl"}}));

  const json blocks = {"209.0.113.1/24", "198.51.100.1/24", "209.0.113.1/24", "10.0.0.1", "0.0.0.0/0"};
  const Reply put = Call("PUT", Path(guid, "/acl/ip"), kTokens.admin, WhitelistBody(blocks));
  ASSERT_EQ(put.status, 200) << put.body;
  EXPECT_EQ(put.doc["data"]["attributes"]["cidr_blocks"], blocks);
  EXPECT_EQ(Call("GET", Path(guid, "/acl/ip"), kTokens.admin).doc["data"]["attributes"]["cidr_blocks"], blocks);

  // One bad block refuses the whole list, naming the block.
  for (const std::string& block : std::vector<std::string>{"198.51.100.1/33", "256.1.1.1/24", "1.2.3/24", "1.2.3.4.5", "::1/128", "",
                                   "1.2.3.4/", "1.2.3.4/008", " 1.2.3.4/8", "1.2.3.4/8 ", "1.2.3.-4", "1234.1.1.1"}) {
    const Reply r = Call("PUT", Path(guid, "/acl/ip"), kTokens.admin, WhitelistBody({"10.0.0.0/8", block}));
    EXPECT_EQ(r.status, 400) << "'" << block << "'";
    if (r.status == 400) {
      EXPECT_EQ(r.Error().at("detail"), "'" + block + "' is not an IPv4 CIDR block.");
    }
  }
  // Wrong shapes rather than wrong text: numbers, null and a bare string where a list of strings
  // belongs, then attributes that are no object.
  for (const std::string& body : {WhitelistBody({1, 2}), WhitelistBody(nullptr), WhitelistBody("10.0.0.0/8"),
                                  json{{"data", {{"attributes", {"10.0.0.0/8"}}, {"type", "ip_acl"}}}}.dump()}) {
    EXPECT_EQ(Call("PUT", Path(guid, "/acl/ip"), kTokens.admin, body).status, 400) << body;
  }
  EXPECT_EQ(Call("GET", Path(guid, "/acl/ip"), kTokens.admin).doc["data"]["attributes"]["cidr_blocks"], blocks);

  // An empty list is valid input, not a missing one: it clears the whitelist.
  EXPECT_EQ(Call("PUT", Path(guid, "/acl/ip"), kTokens.admin, WhitelistBody(json::array())).status, 200);
  EXPECT_EQ(Call("GET", Path(guid, "/acl/ip"), kTokens.admin).doc["data"]["attributes"]["cidr_blocks"],
            json::array());

  // The whitelist cannot be switched on its own; PATCH on it is refused.
  const Reply patch = Call("PATCH", Path(guid, "/acl/ip"), kTokens.admin, AclSwitchBody("enabled"));
  EXPECT_EQ(patch.status, 400);
}

TEST_F(SandboxTest, EnabledAclLimitsWhereTheAppliancesOwnTokenWorks) {
  const std::string guid = NewGuid();
  const std::string token = Register(guid);
  ASSERT_EQ(Call("PUT", Path(guid, "/acl/ip"), kTokens.admin, WhitelistBody({"10.0.0.0/8"})).status, 200);
  // Off: the whitelist does not apply yet.
  EXPECT_EQ(Call("GET", Path(guid, "/acl/ip"), token).status, 200);

  ASSERT_EQ(Call("PATCH", Path(guid, "/acl"), kTokens.admin, AclSwitchBody("enabled")).status, 200);
  // The refusal must come before anything is stored: the same ID "p" is sent again below and has
  // to give 200, where a stored one would give 409.
  const Reply refused = Call("POST", Path(guid, "/passphrases"), token, PassphraseBody("p"));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.Error().at("detail"),
            "The client address 127.0.0.1 is not on the IP whitelist of appliance " + guid + ".");
  EXPECT_EQ(Call("GET", Path(guid, "/acl/ip"), token).status, 403);
  EXPECT_EQ(Call("GET", Path(guid, "/acl/ip"), kTokens.admin).status, 200);  // admins are not limited

  ASSERT_EQ(Call("PUT", Path(guid, "/acl/ip"), kTokens.admin, WhitelistBody({"10.0.0.0/8", "127.0.0.0/8"})).status,
            200);
  EXPECT_EQ(Call("POST", Path(guid, "/passphrases"), token, PassphraseBody("p")).status, 200);

  ASSERT_EQ(Call("PUT", Path(guid, "/acl/ip"), kTokens.admin, WhitelistBody({"127.0.0.2/32"})).status, 200);
  EXPECT_EQ(Call("GET", Path(guid, "/acl/ip"), token).status, 403);
  ASSERT_EQ(Call("PATCH", Path(guid, "/acl"), kTokens.admin, AclSwitchBody("disabled")).status, 200);
  EXPECT_EQ(Call("GET", Path(guid, "/acl/ip"), token).status, 200);
}

}  // namespace
}  // namespace sandboxtest
