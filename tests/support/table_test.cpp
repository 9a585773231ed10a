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
      {"widths count code points; short and long rows",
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

}  // namespace
