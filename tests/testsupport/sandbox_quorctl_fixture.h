// The built quorctl against the sandbox, with a profile for it in a
// throw-away HOME: for the sandbox suite, and for the proxy suite, which puts
// real servers in between.
#pragma once

#include <string>
#include <vector>

#include "tests/testsupport/sandbox_fixture.h"
#include "tests/testsupport/process.h"
#include "tests/testsupport/tempdir.h"

namespace sandboxtest {

class QuorctlTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    if (HasFatalFailure()) return;
    WriteProfile(server_->url());
  }

  // The profile's dsn: the sandbox, or a server in front of it; the profile
  // trusts the sandbox's CA (cafile), which a server in front shares.
  void WriteProfile(const std::string& dsn);

  // quorctl with the profile and `env_` and `env` on top of the usual
  // environment; its trace is added to `traces_`. `own` are appliance tokens
  // the run may be given: no output or trace line may hold one either.
  testsupport::ProcessResult Run(const std::vector<std::string>& args, const std::string& input = "",
                                 const testsupport::Environment& env = {}, const std::vector<std::string>& own = {});

  // Runs a command that must succeed; returns its output after the config line.
  std::string Ok(const std::vector<std::string>& args, const std::string& input = "");

  // Every command once, each output checked: register, look up, switch,
  // reset, passphrases, ACLs, the audit log, deregister.
  void Tour();

  std::string Created(const std::string& guid) {
    return Call("GET", Path(guid), kTokens.admin).doc["data"]["attributes"]["created"];
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  testsupport::TempDir home_;
  std::string config_;
  testsupport::Environment env_;
  std::string traces_;
};


}  // namespace sandboxtest
