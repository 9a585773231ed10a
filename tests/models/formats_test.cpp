/*
 * Tests the format checks in three layers: the plain functions, the value types that wrap them,
 * and a document that looks them up by name in a registry. The tables run each text through the
 * function and the value type, so the two cannot drift apart. The last test swaps in another
 * registry to show that the verdict depends on the one passed to Validate.
 */
#include <gtest/gtest.h>

#include <string>

#include "quorsvc/models/appliances_model.h"
#include "quorsvc/models/cidr_block.h"
#include "quorsvc/models/date_time.h"
#include "quorsvc/models/link.h"
#include "quorsvc/models/uuid_v4.h"
#include "support/formats.h"
#include "tests/models/helpers.h"

namespace quorsvc::models {
namespace {

// The third group must start with 4 and the fourth with 8, 9, a or b, in either case. The whole
// text has to match, so braces, a trailing space or missing dashes are refused.
TEST(Formats, UUIDV4) {
  struct Case {
    std::string_view text;
    bool valid;
  } cases[] = {
      {"3fa85f64-5717-4562-b3fc-2c963f66afa6", true},
      {"3FA85F64-5717-4562-B3FC-2C963F66AFA6", true},
      {"3fa85f64-5717-4562-8000-000000000000", true},
      {"3fa85f64-5717-4562-9fff-ffffffffffff", true},
      {"3fa85f64-5717-4562-Afff-ffffffffffff", true},
      {"3fa85f64-5717-1562-b3fc-2c963f66afa6", false},  // version 1
      {"3fa85f64-5717-4562-c3fc-2c963f66afa6", false},  // variant
      {"3fa85f64-5717-4562-73fc-2c963f66afa6", false},
      {"3fa85f6457174562b3fc2c963f66afa6", false},  // no dashes
      {"{3fa85f64-5717-4562-b3fc-2c963f66afa6}", false},
      {"3fa85f64-5717-4562-b3fc-2c963f66afa6 ", false},
      {"3fa85f64-5717-4562-b3fc-2c963f66afag", false},
      {"3fa85f64+5717-4562-b3fc-2c963f66afa6", false},
      {"", false},
  };
  const auto& formats = support::FormatRegistry::Default();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(support::IsUUIDV4(c.text), c.valid);
    // A bare value does not know which member it belongs to, so its failure has no name.
    EXPECT_EQ(test::Describe(UUIDV4(c.text).Validate(formats)), c.valid ? "" : "<unnamed>");
  }
}

TEST(Formats, CidrBlock) {
  struct Case {
    std::string_view text;
    bool valid;
  } cases[] = {
      {"198.51.100.1/24", true}, {"198.51.100.1", true},  {"0.0.0.0/0", true},    {"10.0.0.0/9", true},
      {"10.0.0.0/10", true},     {"10.0.0.0/29", true},   {"10.0.0.0/32", true},  {"999.999.999.999", true},
      {"1.2.3.4/33", false},     {"1.2.3.4/05", false},   {"1.2.3.4/", false},    {"1.2.3.4/3a", false},
      {"1.2.3.4/100", false},    {"1.2.3", false},        {"1.2.3.4.5", false},   {"1234.1.1.1", false},
      {"1..3.4", false},         {"::1", false},          {"2001:db8::/32", false}, {" 1.2.3.4", false},
      {"1.2.3.4\n", false},      {"", false},             {"a.b.c.d", false},     {"1.2.3.4/-1", false},
  };
  const auto& formats = support::FormatRegistry::Default();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(support::IsCidrBlock(c.text), c.valid);
    EXPECT_EQ(test::Describe(CidrBlock(c.text).Validate(formats)), c.valid ? "" : "<unnamed>");
  }
}

TEST(Formats, UncheckedValueTypesAcceptAnything) {
  const auto& formats = support::FormatRegistry::Default();
  EXPECT_EQ(DateTime("not a date").Validate(formats), nullptr);
  EXPECT_EQ(Link("not a url").Validate(formats), nullptr);
  // The extra parentheses keep the comma inside the braces from being read as a macro argument
  // separator.
  EXPECT_EQ((Links{{"self", "::"}}.Validate(formats)), nullptr);
}

// Documents look formats up by name, so the registry handed in decides.
TEST(Formats, DocumentsUseTheRegistryTheyAreGiven) {
  support::FormatRegistry lenient;
  // A registry built this way starts empty, so the UUID format is the one name it knows.
  lenient.Add(std::string(support::kFormatUUIDV4), [](std::string_view) { return true; });
  EXPECT_TRUE(lenient.Contains(support::kFormatUUIDV4));
  EXPECT_FALSE(lenient.Contains(support::kFormatCidrBlock));
  // An unknown format name counts as a failed check, even for text that the default registry would
  // accept.
  EXPECT_FALSE(lenient.Validates(support::kFormatCidrBlock, "1.2.3.4"));

  AppliancesModel doc;
  doc.ID = "not a uuid";
  // The same document passes here and fails below; nothing in it has changed but the registry.
  EXPECT_EQ(doc.Validate(lenient), nullptr);
  EXPECT_EQ(test::Describe(doc.Validate(support::FormatRegistry::Default())), "[id]");

  // A format nobody registered fails, and says why.
  auto err = CidrBlock("1.2.3.4").Validate(lenient);
  ASSERT_NE(err, nullptr);
  EXPECT_NE(err->Error().find("not registered"), std::string::npos) << err->Error();
}

}  // namespace
}  // namespace quorsvc::models
