// The escaping policies side by side: one hostile text, what each writes.
#include "support/escape.h"

#include <gtest/gtest.h>

namespace {

using support::Escaping;

TEST(Escaping, EachPolicyOnTheSameText) {
  // Quote, backslash, line feed, ESC, DEL, C1 CSI, a no-break space, a wide
  // character, a truncated sequence before "a", a stray continuation byte.
  const std::string text = "\"\\\n\x1b\x7f\xc2\x9b\xc2\xa0\xe6\x97\xa5\xe6\x97" "a\x80";
  struct Case {
    Escaping how;
    std::string want;
  } cases[] = {
      {Escaping::kJsonLiteral, "\\\"\\\\\\n\\u001b\x7f\xc2\x9b\xc2\xa0\xe6\x97\xa5\xef\xbf\xbd\xef\xbf\xbd" "a\xef\xbf\xbd"},
      {Escaping::kJsonForTerminal, "\\\"\\\\\\n\\u001b\\u007f\\u009b\xc2\xa0\xe6\x97\xa5\xef\xbf\xbd" "a\xef\xbf\xbd"},
      {Escaping::kTerminalText, "\"\\\n\\x1b\\x7f\\u009b\xc2\xa0\xe6\x97\xa5\\xe6\\x97" "a\\x80"},
      {Escaping::kTerminalLine, "\"\\\\n\\x1b\\x7f\\u009b\xc2\xa0\xe6\x97\xa5\\xe6\\x97" "a\\x80"},
      {Escaping::kQuotedValue, "\\\"\\\\\\n\\x1b\\x7f\\u009b\\u00a0\xe6\x97\xa5\\xe6\\x97" "a\\x80"},
      {Escaping::kMessageExcerpt, "\\\"\\\\\\x0a\\x1b\\x7f\xc2\x9b\xc2\xa0\xe6\x97\xa5\\xe6\\x97" "a\\x80"},
      {Escaping::kAsciiOnly, "\"\\\\x0a\\x1b\\x7f\\xc2\\x9b\\xc2\\xa0\\xe6\\x97\\xa5\\xe6\\x97" "a\\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(support::Escaped(text, c.how), c.want) << static_cast<int>(c.how);
}

TEST(Escaping, CodePointBoundaryNeverSplitsACharacter) {
  const std::string text = "ab\xe6\x97\xa5" "c\xff";
  EXPECT_EQ(support::CodePointBoundary(text, 0), 0u);
  EXPECT_EQ(support::CodePointBoundary(text, 2), 2u);
  EXPECT_EQ(support::CodePointBoundary(text, 3), 5u);
  EXPECT_EQ(support::CodePointBoundary(text, 6), 6u);
  EXPECT_EQ(support::CodePointBoundary(text, 99), text.size());
}

}  // namespace
