// Splitting text at a separator, as the whitelist argument and line-wise
// output use it: every separator counts, empty pieces stay. Bounded decimal
// counts, as the fleet flags, QUORCTL_RETRIES and the sandbox's parameters
// read them.
#include "support/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

TEST(Split, KeepsEveryPiece) {
  using Pieces = std::vector<std::string_view>;
  struct Case {
    std::string_view text;
    Pieces pieces;
  } cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a;b", {"a", "b"}},
      {";a;;b;", {"", "a", "", "b", ""}},
      {" a ; b", {" a ", " b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(support::Split(c.text, ';'), c.pieces) << c.text;
}

TEST(EqualIgnoringAsciiCase, OnlyTheCaseOfAsciiLettersIsIgnored) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view a, b;
    bool equal;
  } cases[] = {
      {"Content-Type", "content-TYPE", true},
      {"", "", true},
      {"Example.COM", "example.com.", false},
      {"a", "b", false},
      {"\xc3\x89", "\xc3\xa9", false},  // É and é: not ASCII
      {"@[", "`{", false},                 // neighbours of A-Z and a-z
      {"a\0b"sv, "A\0c"sv, false},           // every byte counts, past a NUL too
  };
  for (const auto& c : cases) {
    EXPECT_EQ(support::EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(support::EqualIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(ParseBoundedDecimal, DigitsOnlyWithinBothBounds) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::string_view text;
    std::int64_t low, high;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"0", 0, 10, 0},
      {"10", 0, 10, 10},  // both bounds belong to the range
      {"1", 1, 10, 1},
      {"11", 0, 10, std::nullopt},
      {"0", 1, 10, std::nullopt},
      {"007", 0, 10, 7},
      {"0000000000000000000000001", 0, 10, 1},  // long, yet small
      {"9223372036854775807", 0, kMax, kMax},
      {"9223372036854775808", 0, kMax, std::nullopt},  // past 64 bits
      {"99999999999999999999999", 0, kMax, std::nullopt},
      {"", 0, 10, std::nullopt},
      {"-0", 0, 10, std::nullopt},
      {"-1", -5, 10, std::nullopt},  // no sign, whatever the bounds
      {"+1", 0, 10, std::nullopt},
      {" 1", 0, 10, std::nullopt},
      {"1 ", 0, 10, std::nullopt},
      {"1.0", 0, 10, std::nullopt},
      {"0x1", 0, 10, std::nullopt},
      {"1e1", 0, 100, std::nullopt},
      {"\xef\xbc\x91", 0, 10, std::nullopt},  // a full-width digit one
      {std::string_view("1\0", 2), 0, 10, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(support::ParseBoundedDecimal(c.text, c.low, c.high), c.want) << "\"" << c.text << "\"";
  }
}

}  // namespace
