// The operator's HTTP trace: what it shows of an exchange and what it never
// shows (the token header, configured tokens, issued tokens, passphrases).
#include "runtime/trace.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Each row compares the whole string, so spacing, member order and the text around a masked value
// must come through unchanged. The mask is five x's whatever the length of the value: the two
// adjoining tokens in the "Bearer" row are replaced one by one and give ten. In the row cut short,
// the mask also supplies the closing quote that the input lacks, but not the brace.
TEST(MaskSecrets, MasksCredentialMembersAndConfiguredTokens) {
  const std::vector<std::string> secrets = {"admin-secret", ""};
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"issued token, nested",
       R"({"data":{"attributes":{"auth_token":"t0k3n","status":"enabled"}}})",
       R"({"data":{"attributes":{"auth_token":"xxxxx","status":"enabled"}}})"},
      {"passphrase with escaped quotes and blanks around the colon",
       R"({"passphrase" :  "a \"quoted\" \\ secret","created":"now"})",
       R"({"passphrase" :  "xxxxx","created":"now"})"},
      {"a member name as a value is not a member",
       R"({"name":"auth_token","other":"keep"})", R"({"name":"auth_token","other":"keep"})"},
      {"a value that is not text is left alone", R"({"auth_token":null,"passphrase":12})",
       R"({"auth_token":null,"passphrase":12})"},
      {"a body cut short inside the value", R"({"passphrase":"half of it)", R"({"passphrase":"xxxxx")"},
      {"a configured token anywhere, also outside JSON", "Bearer admin-secret and admin-secretadmin-secret",
       "Bearer xxxxx and xxxxxxxxxx"},
      {"a configured token inside a member that is masked anyway", R"({"auth_token":"admin-secret"})",
       R"({"auth_token":"xxxxx"})"},
      {"nothing to mask", "plain text, no secrets", "plain text, no secrets"},
  };
  for (const auto& c : cases) EXPECT_EQ(runtime::MaskSecrets(c.in, secrets), c.out) << c.name;
}

// Ignores the request and returns a copy of `answer`. The tests keep their own pointer to it, so
// they can set or change the answer after a tracing client has been built around it.
struct Canned : runtime::HTTPClient {
  support::Result<runtime::HttpResponse> answer;
  support::Result<runtime::HttpResponse> Do(const runtime::HttpRequest&) override { return answer; }
};

TEST(TracingClient, ShowsTheExchangeWithCredentialsMasked) {
  auto inner = std::make_shared<Canned>();
  runtime::HttpResponse response;
  response.status_code = 200;
  response.reason = "OK";
  response.headers = {{"Content-Type", "application/vnd.api+json"}};
  // The line feed shows that every body line gets its own "< " prefix. The ESC byte must reach the
  // trace as the four visible characters \x1b, so that a body cannot drive the operator's
  // terminal.
  response.body = "{\"data\":{\"attributes\":{\"auth_token\":\"issued\"}},\n\"note\":\"\x1b[2J\"}";
  inner->answer = response;
  std::ostringstream trace;
  auto client = runtime::NewTracingClient(inner, trace, {"configured-secret"});

  runtime::HttpRequest request;
  request.method = "POST";
  request.url = "https://api.example.com/alpha/appliances";
  request.headers = {{"Accept", "application/json"}, {"x-auth-token", "configured-secret"}};
  request.body = R"({"data":{"id":"configured-secret"}})";
  auto result = client->Do(request);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value.body, response.body) << "the caller gets the answer unmasked";

  std::string shown = trace.str();
  // The elapsed time varies; the rest is fixed.
  const auto ms = shown.find("< 200 OK (");
  ASSERT_NE(ms, std::string::npos) << shown;
  // "< 200 OK (" is 10 characters long, so ms + 10 is where the number starts, and the replaced
  // stretch ends just before " ms)": "(12 ms)" becomes "(N ms)".
  shown.replace(ms + 10, shown.find(" ms)", ms) - ms - 10, "N");
  EXPECT_EQ(shown,
            "> POST https://api.example.com/alpha/appliances\n"
            "> Accept: application/json\n"
            "> x-auth-token: xxxxx\n"
            ">\n"
            "> {\"data\":{\"id\":\"xxxxx\"}}\n"
            "< 200 OK (N ms)\n"
            "< Content-Type: application/vnd.api+json\n"
            "<\n"
            "< {\"data\":{\"attributes\":{\"auth_token\":\"xxxxx\"}},\n"
            "< \"note\":\"\\x1b[2J\"}\n");

  inner->answer = support::NewError("POST https://api.example.com/alpha/appliances: connection refused");
  std::ostringstream failed;
  auto failing = runtime::NewTracingClient(inner, failed, {});
  EXPECT_FALSE(failing->Do(request).ok());
  EXPECT_EQ(failed.str().find("! POST https://api.example.com/alpha/appliances: connection refused ("),
            failed.str().find("! "))
      << failed.str();
  // The request still carries the token in its header and in its body, while this client was given
  // an empty token list, so neither place may show it.
  EXPECT_EQ(failed.str().find("configured-secret"), std::string::npos) << "the header is masked without being named";
}

// A body's own last line end ends its last trace line; it starts no empty one.
TEST(TracingClient, ABodyEndingInALineFeedGivesNoEmptyLine) {
  auto inner = std::make_shared<Canned>();
  runtime::HttpResponse response;
  response.status_code = 200;
  response.body = "first\n\nlast\n";
  inner->answer = response;
  std::ostringstream trace;
  runtime::HttpRequest request;
  request.method = "GET";
  request.url = "https://api.example.com/a";
  ASSERT_TRUE(runtime::NewTracingClient(inner, trace, {})->Do(request).ok());
  const std::string shown = trace.str();
  // The first "<\n" is the separator after the response's headers, since an empty body line is
  // written as "< " with a trailing blank. Starting there leaves out the request and the status
  // line with its varying time.
  EXPECT_EQ(shown.substr(shown.find("<\n")), "<\n< first\n< \n< last\n") << shown;
}

}  // namespace
