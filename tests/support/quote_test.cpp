#include "support/quote.h"

#include <gtest/gtest.h>

namespace {

TEST(Quote, EscapesLikeASourceLiteral) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", R"("")"},
      {"development", R"("development")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"a\tb\nc\rd", R"("a\tb\nc\rd")"},
      {"\a\b\f\v", R"("\a\b\f\v")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"esc\x1b[31m", R"("esc\x1b[31m")"},
      {"del\x7f", R"("del\x7f")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},          // printable Unicode stays
      {"\xe2\x82\xac", "\"\xe2\x82\xac\""},        // euro sign
      {"\xc2\x85", R"("\u0085")"},                 // C1 control
      {"\xc2\xa0", R"("\u00a0")"},                 // no-break space
      {"\xe2\x80\xae", R"("\u202e")"},             // right-to-left override
      {"\xf3\xb0\x80\x80", R"("\U000f0000")"},     // private use, plane 15
      {"bad\xff", R"("bad\xff")"},                 // invalid UTF-8
      {"\xc3", R"("\xc3")"},                       // truncated sequence
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},       // encoded surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(support::Quote(c.in), c.want) << c.in;
}

TEST(Quote, BackquotesWhenItCan) {
  EXPECT_EQ(support::BackquoteOrQuote("topic"), "`topic`");
  EXPECT_EQ(support::BackquoteOrQuote("has`tick"), R"("has`tick")");
  EXPECT_EQ(support::BackquoteOrQuote("new\nline"), R"("new\nline")");
  EXPECT_EQ(support::JoinBracketed({"/home/alice", "/home/alice/project"}), "[/home/alice /home/alice/project]");
  EXPECT_EQ(support::JoinBracketed({}), "[]");
}

}  // namespace
