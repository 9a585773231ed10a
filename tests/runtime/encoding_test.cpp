/*
 * Checks the string helpers for paths, queries and media types against fixed inputs and exact
 * outputs. The tests share no state, and a table row or a single expectation is enough to add a
 * case.
 */
#include <gtest/gtest.h>

#include "runtime/encoding.h"

namespace {

TEST(Encoding, JoinPath) {
  // Repeated slashes and dot segments are folded, and a slash at the end survives only if the
  // pattern brings it after a name: "/appliances/" keeps it, while "/" after "/alpha" adds
  // nothing.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"", "/appliances", "/appliances"},
      {"/", "/appliances", "/appliances"},
      {"/alpha", "/appliances/{guid}", "/alpha/appliances/{guid}"},
      {"alpha", "appliances", "/alpha/appliances"},
      {"/alpha/", "/appliances", "/alpha/appliances"},
      {"//alpha//beta/", "//appliances", "/alpha/beta/appliances"},
      {"/alpha/../beta/.", "/appliances", "/beta/appliances"},
      {"/alpha", "/appliances/", "/alpha/appliances/"},
      {"", "", "/"},
      {"/alpha", "/", "/alpha"},
  };
  for (const auto& [base, pattern, want] : cases) {
    EXPECT_EQ(runtime::JoinPath(base, pattern), want) << base << " + " << pattern;
  }
}

TEST(Encoding, EscapesKeepOnlyUnreservedBytes) {
  EXPECT_EQ(runtime::PathEscape("6f1c3c1e-8d2a-4a5b-9c1d-2e3f4a5b6c7d"), "6f1c3c1e-8d2a-4a5b-9c1d-2e3f4a5b6c7d");
  // Escaping works byte by byte, so the two UTF-8 bytes of one letter become %C3%A9.
  EXPECT_EQ(runtime::PathEscape("a b/c?d#e%f+g~h.i_j\xc3\xa9"), "a%20b%2Fc%3Fd%23e%25f%2Bg~h.i_j%C3%A9");
  // In a query a space turns into "+", so a real plus has to become %2B to stay distinct.
  EXPECT_EQ(runtime::QueryEscape("a b/c?d#e%f+g~h.i_j&k=l"), "a+b%2Fc%3Fd%23e%25f%2Bg~h.i_j%26k%3Dl");
  // Keys come out sorted. A key with no values vanishes, while one with an empty value leaves
  // "page=".
  EXPECT_EQ(runtime::EncodeQuery({{"size", {"25"}}, {"a b", {"1", "2"}}, {"empty", {}}, {"page", {""}}}),
            "a+b=1&a+b=2&page=&size=25");
}

TEST(Encoding, ParseMediaType) {
  struct Case {
    std::string value;
    std::string want_type;  // empty: an error
    std::map<std::string, std::string> want_params;
    std::string want_error;
  };
  // Parameter names are lowered before they are compared, so "a" and "A" count as duplicates.
  const std::vector<Case> cases = {
      {"application/vnd.api+json", "application/vnd.api+json", {}, ""},
      {"  Application/JSON ; Charset=\"utf-8\" ;", "application/json", {{"charset", "utf-8"}}, ""},
      {"text/plain;a=1;b=\"x\\\"y\"", "text/plain", {{"a", "1"}, {"b", "x\"y"}}, ""},
      {"text", "text", {}, ""},
      {"", "", {}, "no media type"},
      {"/json", "", {}, "no media type"},
      {"text/", "", {}, "expected token after slash"},
      {"text html", "", {}, "expected slash after first token"},
      {"text/html extra", "", {}, "unexpected content after media subtype"},
      {"text/html; charset", "", {}, "invalid media parameter"},
      {"text/html; charset=\"open", "", {}, "invalid media parameter"},
      {"text/html; a=1; A=2", "", {}, "duplicate parameter name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto got = runtime::ParseMediaType(c.value);
    if (c.want_type.empty()) {
      ASSERT_FALSE(got.ok());
      EXPECT_EQ(got.err->Error(), c.want_error);
    } else {
      ASSERT_TRUE(got.ok()) << got.err->Error();
      EXPECT_EQ(got.value.type, c.want_type);
      EXPECT_EQ(got.value.params, c.want_params);
    }
  }
}

}  // namespace
