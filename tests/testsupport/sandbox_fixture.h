// A sandbox server running in the test process, and an HTTPS client that
// trusts its CA, for the behaviour suites.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sandbox/server.h"
#include "tests/testsupport/process.h"
#include "tests/testsupport/tempdir.h"

namespace sandboxtest {

using json = nlohmann::json;

inline const sandbox::Tokens kTokens{"admin-token", "superadmin-token", "manufacturer-token"};

struct Reply {
  int status = 0;
  std::string body;
  json doc;  // the body parsed; discarded when it is no JSON
  std::string content_type;
  httplib::Headers headers;

  // The first value of a response header, "" when absent.
  std::string Header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
  }
  // The one error object of an error document.
  const json& Error() const { return doc.at("errors").at(0); }
};

// A random version-4 UUID in canonical form.
std::string NewGuid();

// {"data":{"id":..,"type":..}} and friends, as quorctl sends them.
std::string RegistrationBody(const std::string& guid);
std::string StatusBody(const std::string& guid, const std::string& status);
std::string PassphraseBody(const std::string& id);
std::string AclSwitchBody(const std::string& status);
std::string WhitelistBody(const json& blocks);

class SandboxTest : public ::testing::Test {
 protected:
  // The base path the server is started with.
  virtual std::string BasePath() const { return ""; }
  // Last changes to the server's options before it starts (its certificate).
  virtual void Customise(sandbox::ServerOptions&) const {}

  void SetUp() override;
  void TearDown() override;

  // Replaces the server with one started with these faults and preloaded
  // appliances, and the client with a fresh one.
  void Restart(const sandbox::FaultOptions& faults, std::size_t preload = 0);
  // A client of the current server that trusts its CA.
  std::unique_ptr<httplib::SSLClient> NewClient() const;

  // One request; `token` becomes the X-Auth-Token header when given.
  Reply Call(const std::string& method, const std::string& path, std::optional<std::string> token = std::nullopt,
             const std::string& body = "");
  // The same through another client.
  static Reply CallVia(httplib::SSLClient& client, const std::string& method, const std::string& path,
                       std::optional<std::string> token = std::nullopt, const std::string& body = "");

  // Registers `guid` and returns the appliance's token.
  std::string Register(const std::string& guid);
  // Moves the appliance `hours` into the past through the sandbox-only endpoint.
  void Age(const std::string& guid, int hours);
  // Appliance paths, under the base path.
  std::string Path(const std::string& guid, const std::string& tail = "") const;

  std::unique_ptr<sandbox::Server> server_;
  std::unique_ptr<httplib::SSLClient> client_;
  // Whether the server asks for client certificates: the test's own clients
  // then show the sandbox's.
  bool client_certs_ = false;
};

// The IDs of the preloaded appliances `from` to `to`, one a line: a fleet run's list.
std::string PreloadedLines(std::size_t from, std::size_t to);

// A sandbox and a profile for it in a throw-away home: the fleet suites run
// the built quorctl there.
class SandboxProfileTest : public SandboxTest {
 protected:
  // A sandbox with these faults and preloaded appliances, and the profile.
  void Serve(const sandbox::FaultOptions& faults, std::size_t preload);
  // The built quorctl in the home folder, which holds the profile and the
  // lists, without the trace; it has no controlling terminal.
  testsupport::ProcessResult Quorctl(const std::vector<std::string>& args);
  // What the sandbox says it served (GET /_sandbox/stats, its "meta").
  json Stats();

  testsupport::TempDir home_;
};

}  // namespace sandboxtest
