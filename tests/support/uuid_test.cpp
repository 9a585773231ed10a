#include "support/uuid.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kCanonical = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";

TEST(UUID, AcceptedFormsGiveTheCanonicalText) {
  const char* forms[] = {
      "6ba7b810-9dad-41d1-80b4-00c04fd430c8",
      "6BA7B810-9DAD-41D1-80B4-00C04FD430C8",
      "6ba7b8109dad41d180b400c04fd430c8",
      "6ba7b810-9dad41d1-80b400c04fd430c8",
      "{6ba7b810-9dad-41d1-80b4-00c04fd430c8}",
      "(6ba7b810-9dad-41d1-80b4-00c04fd430c8)",
      "[6ba7b810-9dad-41d1-80b4-00c04fd430c8]",
      "{6ba7b810-9dad-41d1-80b4-00c04fd430c8)",  // brackets are not matched against each other
      "{6ba7b810-9dad-41d1-80b4-00c04fd430c8",
      "6ba7b810-9dad-41d1-80b4-00c04fd430c8]",
      "urn:uuid:6ba7b810-9dad-41d1-80b4-00c04fd430c8",
      "urn:uuid:{6ba7b810-9dad-41d1-80b4-00c04fd430c8}",
  };
  for (const char* form : forms) {
    auto parsed = support::UUID::Parse(form);
    ASSERT_TRUE(parsed.ok()) << form;
    EXPECT_EQ(parsed.value.String(), kCanonical) << form;
  }
}

TEST(UUID, VersionDigitOneToFive) {
  for (char v : std::string("12345")) {
    std::string text = "6ba7b810-9dad-" + std::string(1, v) + "1d1-80b4-00c04fd430c8";
    EXPECT_TRUE(support::UUID::Parse(text).ok()) << text;
  }
  for (char v : std::string("06789af")) {
    std::string text = "6ba7b810-9dad-" + std::string(1, v) + "1d1-80b4-00c04fd430c8";
    EXPECT_FALSE(support::UUID::Parse(text).ok()) << text;
  }
}

TEST(UUID, RefusedForms) {
  const char* forms[] = {
      "",
      "not-a-uuid",
      "6ba7b810-9dad-41d1-80b4-00c04fd430c",     // one digit short
      "6ba7b810-9dad-41d1-80b4-00c04fd430c88",   // one digit long
      "6ba7b810-9dad-41d1-80b4-00c04fd430cg",    // not hex
      "6ba7b810--9dad-41d1-80b4-00c04fd430c8",   // doubled dash
      "6ba7b81-09dad-41d1-80b4-00c04fd430c8",    // dash in the wrong place
      " 6ba7b810-9dad-41d1-80b4-00c04fd430c8",   // leading blank
      "6ba7b810-9dad-41d1-80b4-00c04fd430c8 ",   // trailing blank
      "{{6ba7b810-9dad-41d1-80b4-00c04fd430c8}",
      "{urn:uuid:6ba7b810-9dad-41d1-80b4-00c04fd430c8}",  // the prefix comes first
      "URN:UUID:6ba7b810-9dad-41d1-80b4-00c04fd430c8",
      "6ba7b810-9dad-41d1-80b4-00c04fd430c8\xff",
  };
  for (const char* form : forms) {
    auto parsed = support::UUID::Parse(form);
    EXPECT_FALSE(parsed.ok()) << form;
    if (!parsed.ok()) {
      EXPECT_EQ(parsed.err->Error(), "invalid UUID format");
    }
  }
}

}  // namespace
