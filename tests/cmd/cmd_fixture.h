// Runs the tool in-process with an injected world: a temporary home and working
// directory, an environment map and string streams.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "cmd/root.h"
#include "tests/testsupport/in_memory_run.h"
#include "tests/testsupport/profile.h"
#include "tests/testsupport/tempdir.h"

namespace cmdtest {

struct Outcome {
  int status;
  std::string out;
  std::string err;
  std::string trace;  // with trace_apart: what QUORCTL_DEBUG traced
};

inline const std::string kProfileYaml = testsupport::TestProfile("https://api.example.com/alpha");

class CmdTest : public ::testing::Test {
 protected:
  testsupport::TempDir home;
  testsupport::TempDir work;
  std::map<std::string, std::string> env{{"HOME", home.path()}};
  std::shared_ptr<runtime::HTTPClient> http;
  std::optional<std::chrono::nanoseconds> request_timeout;
  bool trace_apart = false;  // the trace to Outcome::trace, not standard error
  // Changes the world before the run (a terminal, a descriptor, interrupts).
  std::function<void(cmd::Context&)> adjust;
  support::FileReader read_file;  // null: the profile's trust files from disk

  Outcome Quorctl(const std::vector<std::string>& args, const std::string& input = "") {
    testsupport::InMemoryRun run(input, testsupport::LookupIn(env), work.path());
    run.ctx.http = http;
    run.ctx.request_timeout = request_timeout;
    if (trace_apart) run.TraceApart();
    run.ctx.read_file = read_file;
    if (adjust) adjust(run.ctx);
    const int status = cmd::Run(run.ctx, args);
    return {status, run.out.str(), run.err.str(), run.trace.str()};
  }

  std::string WriteHomeConfig(const std::string& name, const std::string& content) {
    return home.Write(name, content);
  }
};

}  // namespace cmdtest
