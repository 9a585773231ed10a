#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quorsvc/models/appliances_patch_guid_request.h"
#include "quorsvc/models/enumerations.h"
#include "quorsvc/models/validation.h"
#include "tests/models/helpers.h"

namespace quorsvc::models {
namespace {

TEST(Enumerations, AreDecodedFromTheirListTexts) {
  struct Case {
    const EnumValues& list;
    std::vector<std::string> values;
  } cases[] = {
      {kApplianceTypeValues, {"appliance"}},   {kACLTypeValues, {"acl"}},
      {kIPACLValues, {"ip_acl"}},              {kPassphraseTypeValues, {"passphrase"}},
      {kAuditLogTypeValues, {"audit_log"}},    {kStatusValues, {"enabled", "disabled"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list.Text());
    EXPECT_EQ(c.list.Values(), c.values);
  }
  EXPECT_TRUE(kStatusValues.Contains("disabled"));
  EXPECT_FALSE(kStatusValues.Contains("Disabled"));
  EXPECT_FALSE(kStatusValues.Contains(""));
}

TEST(ValidationFailures, NamesAreGivenOnlyToUnnamedFailures) {
  auto unnamed = std::make_shared<const ValidationError>("", "body", "m");
  auto named = std::make_shared<const ValidationError>("id", "body", "m");
  auto list = std::make_shared<const CompositeValidationError>(std::vector<support::Error>{named, unnamed});
  auto other = support::NewError("not a validation failure");

  EXPECT_EQ(test::Describe(NameIfUnnamed(unnamed, "data.type")), "data.type");
  EXPECT_EQ(NameIfUnnamed(named, "data.type"), named);
  EXPECT_EQ(NameIfUnnamed(unnamed, ""), unnamed);
  // A composite takes the name itself; its members keep theirs.
  auto renamed = NameIfUnnamed(list, "data");
  EXPECT_EQ(test::Describe(renamed), "data:[id <unnamed>]");
  EXPECT_EQ(NameIfUnnamed(renamed, "other"), renamed);
  EXPECT_EQ(NameIfUnnamed(other, "x"), other);
}

TEST(ValidationFailures, TextsNameTheMemberAndQuoteTheValueBriefly) {
  AppliancesPatchGUIDRequestDataAttributes doc;
  doc.Status = "on\n" + std::string(1u << 20, 'x');
  auto err = doc.Validate(support::FormatRegistry::Default());
  ASSERT_NE(err, nullptr);
  const std::string text = err->Error();
  EXPECT_EQ(text.rfind("validation failure list:\ndata.attributes.status in body should be one of "
                       "[\"enabled\",\"disabled\"], got \"on\\x0axxx",
                       0),
            0u)
      << text;
  EXPECT_LT(text.size(), 200u);
}

}  // namespace
}  // namespace quorsvc::models
