// Splitting text at a separator, as the whitelist argument and line-wise
// output use it: every separator counts, empty pieces stay.
#include "support/text.h"

#include <gtest/gtest.h>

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

}  // namespace
