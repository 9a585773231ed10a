/*
 * Covers the value type that holds arbitrary JSON, both on its own and as a member of larger
 * documents. Each text is decoded, encoded and printed, and the results are compared as text,
 * which exposes any conversion of numbers or reordering of members. Null is the one value that
 * leaves the holder empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "quorsvc/models/appliances_delete_guid_response.h"
#include "quorsvc/models/appliances_get_response.h"
#include "quorsvc/models/empty.h"
#include "tests/models/helpers.h"

namespace quorsvc::models {
namespace {

// Free-form values give back exactly what they read: numbers digit for digit,
// members in the order received, only insignificant white space dropped.
TEST(FreeForm, HoldsAnyValueUnchanged) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {R"({"b":1,"a":[true,false,null,"x"]})", R"({"b":1,"a":[true,false,null,"x"]})"},
      {R"([1.50, 1E+2, -0.0, 123456789012345678901234567890, -98765432109876543210987654321.5e-3])",
       R"([1.50,1E+2,-0.0,123456789012345678901234567890,-98765432109876543210987654321.5e-3])"},
      {R"("text with \"quotes\" and \u00e9")", "\"text with \\\"quotes\\\" and \xc3\xa9\""},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"true", "true"},
      {"false", "false"},
      {"0", "0"},
      {R"({})", R"({})"},
      {R"({"dup":1,"dup":2})", R"({"dup":1,"dup":2})"},
      {" \n [ { } , [ ] ] \n", "[{},[]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    Any any;
    ASSERT_EQ(Decode(c.in, any), nullptr);
    ASSERT_TRUE(any.has_value());
    EXPECT_EQ(Encode(any), c.out);
    EXPECT_EQ(Print(any), c.out);
  }
}

TEST(FreeForm, NullAndNothingAreTheSame) {
  Any any;
  ASSERT_EQ(Decode("null", any), nullptr);
  EXPECT_FALSE(any.has_value());
  EXPECT_EQ(Encode(any), "null");
  EXPECT_EQ(Print(any), "<nil>");
  // A blank body is not the same as null: it yields the end-of-input error, while null decodes
  // without one.
  EXPECT_EQ(Decode("  ", any), support::EndOfInput());
}

TEST(FreeForm, PlaceholdersAndFreeFormMembersRoundTrip) {
  // An empty string in meta is kept because the member is free-form; a declared text member would
  // be dropped when empty.
  test::RunCases({
      ROUND_TRIP(AppliancesGetResponse, R"({"data":null,"meta":{"page":{"n":1.0}}})"),
      ROUND_TRIP(AppliancesGetResponse, R"({"data":null,"meta":["x",2]})"),
      ROUND_TRIP(AppliancesGetResponse, R"({"data":null,"meta":"text"})"),
      ROUND_TRIP(AppliancesGetResponse, R"({"data":null,"meta":0.10})"),
      // false, 0 and "" are values, not nothing: they are written.
      ROUND_TRIP(AppliancesGetResponse, R"({"data":null,"meta":false})"),
      ROUND_TRIP(AppliancesGetResponse, R"({"data":null,"meta":""})"),
      ROUND_TRIP(AppliancesDeleteGUIDResponse, R"({"deleted":true,"at":[2024,1]})"),
      ROUND_TRIP(Empty, "3.14159265358979323846264338327950288"),
  });
}

TEST(FreeForm, ParseAndCompare) {
  // White space is dropped on parsing, so the extra spaces here do not affect the comparison
  // below. Number texts are compared as written.
  auto a = Any::Parse(R"({"x": [1, 2.0]})");
  ASSERT_TRUE(a.ok());
  EXPECT_TRUE(a.value == Any::Parse(R"({"x":[1,2.0]})").value);
  EXPECT_FALSE(a.value == Any::Parse(R"({"x":[1,2]})").value);  // 2.0 and 2 are different texts
  EXPECT_FALSE(Any::Parse("[1,").ok());
}

}  // namespace
}  // namespace quorsvc::models
