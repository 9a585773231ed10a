// Answers meant to steer the operator's terminal, against every command that
// calls the service, in text and JSON mode: in-process, with the real libcurl
// client against a bare TLS server and the trace on. The end-to-end suite
// runs a few of the same pairs through the binary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cmd/cmd_fixture.h"
#include "tests/testsupport/hostile_answers.h"

namespace {

using namespace testsupport::hostile;

class Hostile : public cmdtest::CmdTest {};

TEST_F(Hostile, EveryCommandShowsHostileTextsEscaped) {
  trace_apart = true;
  env["QUORCTL_DEBUG"] = "1";
  RunEveryPair([](const ServiceCommand&) { return true; },
               [&](const std::vector<std::string>& args, const testsupport::RawTlsServer& server) {
                 const std::string config = WriteHomeConfig(".quorctl.yaml", ProfileYaml(server.host(), server.ca_file()));
                 const cmdtest::Outcome o = Quorctl(args);
                 return HostileRun{{.out = o.out, .err = o.err, .exit_code = o.status, .trace = o.trace},
                                   "Using config file: " + config};
               });
}

}  // namespace
