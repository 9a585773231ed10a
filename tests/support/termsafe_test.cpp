#include "support/termsafe.h"

#include <locale.h>

#include <clocale>
#include <cstdlib>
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

namespace {

TEST(TerminalSafe, DisplayWidthIsWhatTheTerminalShows) {
  struct Case {
    std::string text;
    std::size_t width;
  } cases[] = {
      {"", 0},
      {"plain text", 10},
      {"caf\xC3\xA9", 4},                                  // é precomposed
      {"cafe\xCC\x81", 4},                                 // e + combining acute
      {"e\xCC\x81\xCC\xA3", 1},                            // two combining marks
      {"\xCC\x81", 0},                                     // a combining mark alone
      {"\xE8\xA8\xAD\xE5\x82\x99\xE3\x81\xAE\xE9\x8D\xB5", 8},  // 設備の鍵
      {"\xED\x95\x9C\xEA\xB8\x80", 4},                     // 한글
      {"\xEF\xBC\xA1\xEF\xBC\xA2", 4},                     // fullwidth ＡＢ
      {"\xEF\xBD\xB1", 1},                                 // halfwidth ｱ
      {"\xF0\x9F\x98\x80", 2},                             // 😀
      {"ok \xF0\x9F\x91\x8D", 5},                          // ok 👍
      {"a\xE2\x80\x8B" "b", 2},                            // zero-width space
      {"a\xE2\x80\x8D" "b", 2},                            // zero-width joiner
      {"\xE2\x82\xAC 5", 3},                               // € is one column
      {"\xE9\x8D\xB5 e\xCC\x81 \xF0\x9F\x98\x80", 7},      // 鍵 é 😀
      {"\\x1b", 4},                                        // an escaped control shows as its escape
      {"bad\xFF", 4},                                      // a stray byte counts once
  };
  for (const Case& c : cases) EXPECT_EQ(support::DisplayWidth(c.text), c.width) << c.text;
  // Escaping comes first: what the table measures is the text shown.
  EXPECT_EQ(support::DisplayWidth(support::TerminalSafe("\x1b[31m\xC2\x9B")), 14u);
}

TEST(TerminalSafe, DisplayWidthLeavesTheLocaleAlone) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const std::size_t char_bytes_before = MB_CUR_MAX;
  EXPECT_EQ(support::DisplayWidth("\xE8\xA8\xAD\xE5\x82\x99"), 4u);
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  EXPECT_EQ(uselocale(static_cast<locale_t>(0)), LC_GLOBAL_LOCALE);  // this thread's too
  EXPECT_EQ(MB_CUR_MAX, char_bytes_before);
}

}  // namespace
