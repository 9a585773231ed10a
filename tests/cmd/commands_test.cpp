// Every row of the command table run in-process through the command runner,
// with a stub client in place of the network: the request each command builds
// (method, path and query, token, body) and what the operator sees.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "runtime/http.h"
#include "tests/cmd/cmd_fixture.h"
#include "tests/testsupport/command_table.h"
#include "tests/testsupport/stub_client.h"

namespace {

using cmdtest::CmdTest;

TEST_F(CmdTest, EachCommandSendsItsRequestAndPrintsTheAnswer) {
  WriteHomeConfig(".quorctl.yaml", cmdtest::kProfileYaml);
  const std::string config_line = "Using config file: " + home.File(".quorctl.yaml") + "\n";
  for (const testsupport::commands::Exchange& c : testsupport::commands::CommandExchanges()) {
    SCOPED_TRACE(c.name);
    auto stub = std::make_shared<testsupport::StubClient>();
    // The path and query as a server would see them.
    stub->Register(
        [&c](const runtime::HttpRequest& r) {
          const std::string query = testsupport::UrlQuery(r.url);
          return r.method == c.method && testsupport::UrlPath(r.url) + (query.empty() ? "" : "?" + query) == c.path;
        },
        testsupport::Reply(c.status, {{"Content-Type", "application/vnd.api+json"}}, c.response_body),
        c.method + " " + c.path);
    http = stub;
    const cmdtest::Outcome r = Quorctl(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, config_line + c.out);
    EXPECT_EQ(r.err, "");
    const auto requests = stub->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const runtime::HttpRequest& sent = requests[0];
    EXPECT_EQ(runtime::FindHeader(sent.headers, "X-Auth-Token"), c.token);
    EXPECT_EQ(runtime::FindHeader(sent.headers, "Accept"), "application/json");
    EXPECT_EQ(sent.body.value_or(""), c.request_body);
    const std::optional<std::string> content_type =
        c.request_body.empty() ? std::nullopt : std::optional<std::string>("application/vnd.api+json");
    EXPECT_EQ(runtime::FindHeader(sent.headers, "Content-Type"), content_type);
    stub->Verify();
  }
}

}  // namespace
