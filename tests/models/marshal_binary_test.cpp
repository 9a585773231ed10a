/*
 * Checks how documents turn into bytes and back through MarshalBinary and UnmarshalBinary,
 * including absent documents and bad input. Decoding is all or nothing: success discards what the
 * receiver held, and failure leaves it as it was.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quorsvc/models/appliances_get_response.h"
#include "quorsvc/models/error_response.h"
#include "tests/models/helpers.h"

namespace quorsvc::models {
namespace {

// Compared byte for byte with encoder output, so spacing and key order matter.
constexpr std::string_view kFilled =
    R"({"data":[{"id":"a"}],"links":{"self":"https://s"},"meta":{"page":1}})";

TEST(MarshalBinary, AbsentDocumentGivesNoBytesAndNoError) {
  auto from_shared = MarshalBinary(std::shared_ptr<ErrorResponse>());
  EXPECT_EQ(from_shared.err, nullptr);
  EXPECT_EQ(from_shared.value, "");
  auto from_pointer = MarshalBinary(static_cast<const AppliancesGetResponse*>(nullptr));
  EXPECT_EQ(from_pointer.err, nullptr);
  EXPECT_EQ(from_pointer.value, "");
}

TEST(MarshalBinary, PresentDocumentGivesItsJSON) {
  auto doc = std::make_shared<ErrorResponse>();
  EXPECT_EQ(MarshalBinary(doc).value, R"({"errors":null})");
  AppliancesGetResponse response;
  ASSERT_EQ(response.UnmarshalBinary(kFilled), nullptr);
  auto bytes = response.MarshalBinary();
  EXPECT_EQ(bytes.err, nullptr);
  EXPECT_EQ(bytes.value, kFilled);
}

TEST(UnmarshalBinary, SuccessReplacesTheWholeDocument) {
  AppliancesGetResponse doc;
  ASSERT_EQ(doc.UnmarshalBinary(kFilled), nullptr);
  // Reuses the filled document on purpose: links or meta surviving from the first call would
  // reveal a merge.
  ASSERT_EQ(doc.UnmarshalBinary(R"({"data":[]})"), nullptr);
  EXPECT_TRUE(doc.Links.empty());
  EXPECT_FALSE(doc.Meta.has_value());
  EXPECT_EQ(Encode(doc), R"({"data":[]})");
}

TEST(UnmarshalBinary, FailureLeavesTheReceiverUnchanged) {
  for (std::string_view bad : {"", "[]", R"({"data":[{"id":1}]})", R"({"data":[{"id":"b"}],"meta":)", "{\"links\":\"x\"}"}) {
    SCOPED_TRACE(std::string(bad));
    AppliancesGetResponse doc;
    ASSERT_EQ(doc.UnmarshalBinary(kFilled), nullptr);
    auto err = doc.UnmarshalBinary(bad);
    ASSERT_NE(err, nullptr);
    // Only empty input reports EndOfInput; text cut off after "meta": is a different error. That
    // row holds a valid id "b" first, so a partial write would show in place of "a".
    EXPECT_EQ(err == support::EndOfInput(), bad.empty());
    EXPECT_EQ(Encode(doc), kFilled);
  }
}

}  // namespace
}  // namespace quorsvc::models
