// Runs the tool in-process with an injected world: a temporary home and working
// directory, an environment map and string streams.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/context.h"
#include "cmd/root.h"
#include "tests/testsupport/tempdir.h"

namespace cmdtest {

struct Outcome {
  int status;
  std::string out;
  std::string err;
  std::string trace;  // with trace_apart: what QUORCTL_DEBUG traced
};

inline constexpr const char* kProfileYaml =
    "development:\n"
    "  dsn: https://api.example.com/alpha\n"
    "  admintoken: admin-secret\n"
    "  superadmintoken: superadmin-secret\n"
    "  mfrtoken: mfr-secret\n";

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

  Outcome Quorctl(const std::vector<std::string>& args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out, err, trace;
    cmd::Context ctx;
    ctx.in = &in;
    ctx.out = &out;
    ctx.err = &err;
    ctx.getenv = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    ctx.working_dir = work.path();
    ctx.http = http;
    ctx.request_timeout = request_timeout;
    if (trace_apart) ctx.trace = &trace;
    if (adjust) adjust(ctx);
    const int status = cmd::Run(ctx, args);
    return {status, out.str(), err.str(), trace.str()};
  }

  std::string WriteHomeConfig(const std::string& name, const std::string& content) {
    return home.Write(name, content);
  }
};

}  // namespace cmdtest
