// The world of one in-process run of the tool: standard input from a string,
// standard output, standard error and the trace into strings of their own,
// and the environment and working folder the caller gives. The command
// suites, the manual-page test and the command-line fuzz target build their
// cmd::Context here. Header-only: the fuzz target links no test library.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "cmd/context.h"

namespace testsupport {

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

// A lookup in `env`, which must outlive the lookup; read at each call, so a
// test can change a variable between runs.
inline EnvironmentLookup LookupIn(const std::map<std::string, std::string>& env) {
  return [&env](const std::string& name) -> std::optional<std::string> {
    const auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

struct InMemoryRun {
  explicit InMemoryRun(const std::string& input = "", EnvironmentLookup getenv = {}, std::string working_dir = "")
      : in(input) {
    ctx.in = &in;
    ctx.out = &out;
    ctx.err = &err;
    ctx.getenv = getenv ? std::move(getenv) : [](const std::string&) -> std::optional<std::string> {
      return std::nullopt;
    };
    ctx.working_dir = std::move(working_dir);
  }
  InMemoryRun(const InMemoryRun&) = delete;
  InMemoryRun& operator=(const InMemoryRun&) = delete;

  // Sends what QUORCTL_DEBUG traces to `trace` instead of standard error.
  void TraceApart() { ctx.trace = &trace; }

  std::istringstream in;
  std::ostringstream out, err, trace;
  cmd::Context ctx;
};

}  // namespace testsupport
