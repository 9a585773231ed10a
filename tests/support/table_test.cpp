#include "support/table.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;

std::string Render(const std::vector<std::string>& header, const Rows& rows) {
  std::ostringstream out;
  support::Table t(out);
  t.SetHeader(header);
  for (const auto& row : rows) t.Append(row);
  t.Render();
  return out.str();
}

TEST(Table, Renders) {
  struct Case {
    const char* name;
    std::vector<std::string> header;
    Rows rows;
    std::string want;
  } cases[] = {
      {"header centred, numbers right, text left",
       {"ID", "Occurrence"},
       {{"7", "yesterday"}, {"1,234", "a"}},
       "+-------+------------+\n"
       "|  ID   | OCCURRENCE |\n"
       "+-------+------------+\n"
       "|     7 | yesterday  |\n"
       "| 1,234 | a          |\n"
       "+-------+------------+\n"},
      {"no rows",
       {"ID", "Name"},
       {},
       "+----+------+\n"
       "| ID | NAME |\n"
       "+----+------+\n"
       "+----+------+\n"},
      {"wrapped at blanks, other cells blank on the extra lines",
       {"Details", "N"},
       {{"the quick brown fox jumps over the lazy dog again", "12.5%"}},
       "+--------------------------------+-------+\n"
       "|            DETAILS             |   N   |\n"
       "+--------------------------------+-------+\n"
       "| the quick brown fox jumps over | 12.5% |\n"
       "| the lazy dog again             |       |\n"
       "+--------------------------------+-------+\n"},
      {"a word longer than the wrap width keeps its own line",
       {"x"},
       {{"abcdefghijklmnopqrstuvwxyz0123456789 end"}},
       "+--------------------------------------+\n"
       "|                  X                   |\n"
       "+--------------------------------------+\n"
       "| abcdefghijklmnopqrstuvwxyz0123456789 |\n"
       "| end                                  |\n"
       "+--------------------------------------+\n"},
      {"widths count columns; short and long rows",
       {"Name", "Value"},
       {{"caf\xC3\xA9\xE2\x82\xAC"}, {"b", "-3.25", "extra"}},
       "+-------+-------+-------+\n"
       "| NAME  | VALUE |       |\n"
       "+-------+-------+-------+\n"
       "| caf\xC3\xA9\xE2\x82\xAC |       |       |\n"
       "| b     | -3.25 | extra |\n"
       "+-------+-------+-------+\n"},
      {"line feeds start new lines; text not looking numeric stays left",
       {"a", "b"},
       {{"one\ntwo", "1,23"}, {"", "1.2.3"}},
       "+-----+-------+\n"
       "|  A  |   B   |\n"
       "+-----+-------+\n"
       "| one | 1,23  |\n"
       "| two |       |\n"
       "|     | 1.2.3 |\n"
       "+-----+-------+\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render(c.header, c.rows), c.want) << c.name;
}

TEST(Table, NumbersAreRecognised) {
  struct Case {
    std::string text;
    bool numeric;
  } cases[] = {
      {"0", true},       {"-7", true},        {"123456", true},   {"1,234", true},  {"12,345,678.90", true},
      {"3.25", true},    {"12.5%", true},     {"-0.5%", true},    {"100%", true},   {"", false},
      {"-", false},      {"%", false},        {"1,23", false},    {"1234,567", false}, {",123", false},
      {"1,234,", false}, {"1.", false},       {".5", false},      {"1.2.3", false}, {"1e5", false},
      {" 1", false},     {"12%%", false},     {"--1", false},     {"0x10", false},  {"1,2345", false},
  };
  for (const Case& c : cases) EXPECT_EQ(support::LooksNumeric(c.text), c.numeric) << '"' << c.text << '"';
  // Long texts from the service are checked without trouble.
  EXPECT_TRUE(support::LooksNumeric(std::string(200000, '9')));
  EXPECT_FALSE(support::LooksNumeric(std::string(200000, '9') + "x"));
}

TEST(Table, WrapsGreedily) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::string text;
    Lines want;
  } cases[] = {
      {"", {""}},
      {"exactly thirty characters long", {"exactly thirty characters long"}},
      {"  spaces  kept  when  it  fits", {"  spaces  kept  when  it  fits"}},
      {"thirty-one characters in a line", {"thirty-one characters in a", "line"}},
      {"a  b   c d e f g h i j k l m n o", {"a b c d e f g h i j k l m n o"}},
      {"short\n\nafter an empty line", {"short", "", "after an empty line"}},
      {std::string(31, 'w') + " x " + std::string(31, 'y'), {std::string(31, 'w'), "x", std::string(31, 'y')}},
  };
  for (const Case& c : cases) EXPECT_EQ(support::WrapText(c.text, 30), c.want) << c.text;
}

// The width the table itself wraps at: a cell of 31 columns wraps, one of 30
// does not, and a cell within 30 columns is printed as given, however many
// bytes its characters take.
TEST(Table, WrapsCellsWiderThanThirtyColumns) {
  const auto one_cell = [](const std::string& cell) { return Render({"x"}, {{cell}}); };
  const std::string thirty = "exactly thirty characters long";
  EXPECT_EQ(one_cell(thirty),
            "+--------------------------------+\n"
            "|               X                |\n"
            "+--------------------------------+\n"
            "| exactly thirty characters long |\n"
            "+--------------------------------+\n");
  EXPECT_EQ(one_cell("thirty-one characters in a line"),
            "+----------------------------+\n"
            "|             X              |\n"
            "+----------------------------+\n"
            "| thirty-one characters in a |\n"
            "| line                       |\n"
            "+----------------------------+\n");
  // 30 columns in 36 bytes, double blanks included: not re-spaced, not wrapped.
  const std::string accents = "caf\xC3\xA9  cr\xC3\xA8" "me  br\xC3\xBBl\xC3\xA9" "e  d\xC3\xA9j\xC3\xA0  vu!";
  ASSERT_GT(accents.size(), 30u);
  EXPECT_EQ(one_cell(accents),
            "+--------------------------------+\n"
            "|               X                |\n"
            "+--------------------------------+\n"
            "| " + accents + " |\n"
            "+--------------------------------+\n");
}

// Cells measured in terminal columns: the borders of a row with wide or
// combining characters line up with those of a plain row.
TEST(Table, WidthIsWhatTheTerminalShows) {
  const std::string cjk = "\xE8\xA8\xAD\xE5\x82\x99\xE3\x81\xAE\xE9\x8D\xB5";  // 設備の鍵: 8 columns
  const std::string combining = "cafe\xCC\x81";  // 4 columns, 5 code points
  const std::string grin = "\xF0\x9F\x98\x80";  // 2 columns
  // The Details column when no cell is wider than "abcdefgh".
  const std::string eight = "+----+----------+\n| ID | DETAILS  |\n+----+----------+\n";
  const std::string eight_end = "| 22 | abcdefgh |\n+----+----------+\n";
  struct Case {
    const char* name;
    std::string cell, want;
  } cases[] = {
      {"ASCII", "abcd", eight + "|  1 | abcd     |\n" + eight_end},
      {"Latin, precomposed accent", "caf\xC3\xA9", eight + "|  1 | caf\xC3\xA9     |\n" + eight_end},
      {"Latin, combining accent", combining, eight + "|  1 | " + combining + "     |\n" + eight_end},
      {"CJK", cjk, eight + "|  1 | " + cjk + " |\n" + eight_end},
      {"emoji", grin + " ok", eight + "|  1 | " + grin + " ok    |\n" + eight_end},
      {"escaped control", "a\\x1b", eight + "|  1 | a\\x1b    |\n" + eight_end},
      {"zero-width space", "a\xE2\x80\x8B" "b", eight + "|  1 | a\xE2\x80\x8B" "b       |\n" + eight_end},
      {"mixed, wider than the rest: 2 + 1 + 4 + 1 + 2 + 1 + 8 columns", "\xE9\x8D\xB5 " + combining + " " + grin + " " + cjk,
       "+----+---------------------+\n"
       "| ID |       DETAILS       |\n"
       "+----+---------------------+\n"
       "|  1 | \xE9\x8D\xB5 " + combining + " " + grin + " " + cjk + " |\n"
       "| 22 | abcdefgh            |\n"
       "+----+---------------------+\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Render({"ID", "Details"}, {{"1", c.cell}, {"22", "abcdefgh"}}), c.want) << c.name;
}

TEST(Table, WrapsByColumnsNotCodePoints) {
  using Lines = std::vector<std::string>;
  const auto repeat = [](const std::string& word, int n) {
    std::string out = word;
    for (int i = 1; i < n; ++i) out += " " + word;
    return out;
  };
  const std::string resume = "re\xCC\x81sume\xCC\x81";              // résumé, combining: 6 columns, 8 code points
  const std::string cafe = "caf\xC3\xA9";                           // precomposed
  const std::string cjk = "\xE8\xA8\xAD\xE5\x82\x99\xE3\x81\xAE\xE9\x8D\xB5";  // 設備の鍵, 8 columns
  const std::string grin = "\xF0\x9F\x98\x80";                      // 😀, 2 columns
  std::string grins;
  for (int i = 0; i < 14; ++i) grins += grin;                       // 28 columns
  struct Case {
    const char* name;
    std::string text;
    Lines want;
  } cases[] = {
      {"ASCII", repeat("abcdef", 5), {repeat("abcdef", 4), "abcdef"}},
      {"combining accents take no column", repeat(resume, 4) + " ab", {repeat(resume, 4) + " ab"}},
      {"combining accents, past the width", repeat(resume, 5), {repeat(resume, 4), resume}},
      {"precomposed accents", repeat(cafe, 6) + " x", {repeat(cafe, 6), "x"}},
      {"CJK takes two columns a character", repeat(cjk, 4), {repeat(cjk, 3), cjk}},
      {"CJK exactly at the width", cjk + cjk + cjk + "\xE8\xA8\xAD\xE5\x82\x99\xE3\x81\xAE " + cjk,
       {cjk + cjk + cjk + "\xE8\xA8\xAD\xE5\x82\x99\xE3\x81\xAE", cjk}},
      {"emoji", grins + " ok", {grins, "ok"}},
      {"emoji that fit", grins + " a", {grins + " a"}},
      {"mixed", repeat(cjk + "-" + resume, 2), {cjk + "-" + resume, cjk + "-" + resume}},
  };
  for (const Case& c : cases) EXPECT_EQ(support::WrapText(c.text, 30), c.want) << c.name;
}

}  // namespace
