#include "support/termsafe.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(TerminalSafe, EscapesOnlyWhatSteersTheTerminal) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"tab\tand\nline feed", "tab\tand\nline feed"},
      {"back\\slash \"quotes\"", "back\\slash \"quotes\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC2\xA0\xE2\x80\xAE", "\xC2\xA0\xE2\x80\xAE"},  // no-break space, right-to-left override: printable
      {"esc\x1b[31mred", "esc\\x1b[31mred"},
      {std::string("nul\0!", 5), "nul\\x00!"},
      {"\a\b\r\v\f", "\\x07\\x08\\x0d\\x0b\\x0c"},
      {"del\x7f", "del\\x7f"},
      {"\x1f", "\\x1f"},
      {"csi\xC2\x9B" "2J", "csi\\u009b2J"},
      {"\xC2\x80\xC2\x9F", "\\u0080\\u009f"},
      {"bad\xFF byte", "bad\\xff byte"},
      {"cut \xC3", "cut \\xc3"},
      {"\xED\xA0\x80", "\\xed\\xa0\\x80"},  // encoded surrogate
      {"\xC0\xAF", "\\xc0\\xaf"},           // overlong slash
      {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
      {"ok \xE2\x82\xAC then \x1b and \xFE", "ok \xE2\x82\xAC then \\x1b and \\xfe"},
  };
  for (const Case& c : cases) EXPECT_EQ(support::TerminalSafe(c.in), c.want) << c.want;
}

TEST(TerminalSafe, OneLineFieldsShowLineFeedsEscaped) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"enabled", "enabled"},
      {"enabled\n\tID: 00000000-0000-4000-8000-000000000000", "enabled\\n\tID: 00000000-0000-4000-8000-000000000000"},
      {"a\r\nb", "a\\x0d\\nb"},
      {"\n", "\\n"},
      {"esc\x1b]52;c;cHduZWQ=\x07 \xC2\x9B \x9B", "esc\\x1b]52;c;cHduZWQ=\\x07 \\u009b \\x9b"},
  };
  for (const Case& c : cases) {
    const std::string got = support::TerminalSafeLine(c.in);
    EXPECT_EQ(got, c.want) << c.want;
    EXPECT_EQ(got.find('\n'), std::string::npos) << c.want;
  }
  // The multi-line form keeps the line feed for table cells.
  EXPECT_EQ(support::TerminalSafe("a\nb"), "a\nb");
}

TEST(TerminalSafe, Utf8Helpers) {
  EXPECT_EQ(support::FindInvalidUTF8("caf\xC3\xA9"), std::string::npos);
  EXPECT_EQ(support::FindInvalidUTF8("ab\xC3"), 2u);
  EXPECT_EQ(support::FindInvalidUTF8("\xE2\x82\xAC\xFF"), 3u);
  EXPECT_EQ(support::CodePointCount("caf\xC3\xA9\xF0\x9F\x98\x80"), 5u);
  EXPECT_EQ(support::CodePointCount("a\xFF\xFE"), 3u);  // each invalid byte counts once
}

}  // namespace
