// The loopback server, a home folder with a profile for it, and the canned
// answers of the command suites (from the command table).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/testsupport/command_table.h"
#include "tests/testsupport/https_server.h"
#include "tests/testsupport/process.h"
#include "tests/testsupport/profile.h"
#include "tests/testsupport/tempdir.h"

namespace e2etest {

using testsupport::ProcessResult;

// The canned answers and the command table (tests/testsupport/command_table.h).
using namespace testsupport::commands;

class Commands : public ::testing::Test {
 protected:
  testsupport::LoopbackServer server;
  testsupport::TempDir home;

  void SetUp() override {
    home.Write(".quorctl.yaml", testsupport::TestProfile("https://" + server.host() + "/alpha", server.ca_file()));
  }

  ProcessResult Quorctl(const std::vector<std::string>& args, const std::string& input = "",
                        const testsupport::Environment& env = {},
                        std::function<void(std::string_view)> on_stdout = {}) {
    return testsupport::RunQuorctl(args, {.home = home.path(),
                                          .secrets = testsupport::TestSecrets(),
                                          .env = env,
                                          .options = {.stdin_text = input, .on_stdout = std::move(on_stdout)}});
  }

  std::string ConfigLine() const { return "Using config file: " + home.File(".quorctl.yaml") + "\n"; }

  testsupport::Expectation& Answer(const std::string& method, const std::string& path, int status,
                                   const std::string& body) {
    return server.Expect(method, path).Respond(status, {{"Content-Type", "application/vnd.api+json"}}, body);
  }
};

// Standard output of a running child as far as it has arrived, for a server
// hook to wait on. The wait is bounded only so that a fault cannot hang the
// suite: a page the tool never flushes stays in its buffer until it exits, so
// it is not there however long the hook waits.
class OutputSoFar {
 public:
  std::function<void(std::string_view)> Sink() {
    return [this](std::string_view piece) {
      std::lock_guard<std::mutex> lock(mu_);
      text_ += piece;
      arrived_.notify_all();
    };
  }
  bool WaitFor(const std::string& text) {
    std::unique_lock<std::mutex> lock(mu_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return text_.find(text) != std::string::npos; });
  }

 private:
  std::mutex mu_;
  std::condition_variable arrived_;
  std::string text_;
};

// A page of the audit log with one entry per name.
inline std::string AuditPage(int current, int last, const std::vector<std::string>& names) {
  std::string data;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) data += ",";
    data += R"({"attributes":{"appliance_guid":")" + std::string(kId) +
            R"(","description":"d","details":"x","event_id":"7","name":")" + names[i] +
            R"(","occurrence":"2026-01-02T03:04:05Z"},"id":")" + std::to_string(i + 1) + R"(","type":"audit_log"})";
  }
  return R"({"data":[)" + data + R"(],"meta":{"count":3,"current_page":)" + std::to_string(current) +
         R"(,"last_page":)" + std::to_string(last) + "}}";
}

// Each line of standard output parsed on its own; a test failure when one is
// not JSON, so anything else on the stream shows up.
inline std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    const std::size_t end = out.find('\n', start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "output does not end in a line feed: " << out;
      break;
    }
    const std::string line = out.substr(start, end - start);
    nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << "not JSON: " << line;
    lines.push_back(std::move(value));
    start = end + 1;
  }
  return lines;
}

}  // namespace e2etest
