// Answers meant to steer the operator's terminal, against every command that
// calls the service, in text and JSON mode: in-process, with the real libcurl
// client against a bare TLS server and the trace on. The end-to-end suite
// runs a few of the same pairs through the binary.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/testsupport/hostile_answers.h"
#include "tests/testsupport/raw_tls_server.h"

namespace {

using namespace testsupport::hostile;

class Hostile : public cmdtest::CmdTest {};

TEST_F(Hostile, EveryCommandShowsHostileTextsEscaped) {
  trace_apart = true;
  env["QUORCTL_DEBUG"] = "1";
  const auto pki = std::make_shared<const testsupport::TestPki>();  // one key pair for every server
  for (const Answer& answer : Answers()) {
    for (const ServiceCommand& command : ServiceCommands()) {
      SCOPED_TRACE(answer.name + ": " + command.args[0]);
      for (const bool json : {false, true}) {
        testsupport::RawTlsServer server(answer.raw, pki);
        const std::string config = WriteHomeConfig(".quorctl.yaml", ProfileYaml(server.host()));
        env["SSL_CERT_FILE"] = server.ca_file();
        std::vector<std::string> args = command.args;
        if (json) args.insert(args.begin(), {"-o", "json"});
        const cmdtest::Outcome o = Quorctl(args);
        EXPECT_FALSE(o.trace.empty()) << "the trace was on";
        const testsupport::ProcessResult r{.out = o.out, .err = o.err, .exit_code = o.status, .trace = o.trace};
        ExpectHandled(r, answer, command, json, "Using config file: " + config, server.Requests().size());
      }
    }
  }
}

}  // namespace
