/*
 * Checks the error document in both directions and shows that validation accepts whatever it
 * holds. The list of errors is written even when absent, as null, while empty or zero members of a
 * single error are dropped.
 */
#include <gtest/gtest.h>

#include <memory>

#include "quorsvc/models/error_response.h"
#include "tests/models/helpers.h"

namespace quorsvc::models {
namespace {

TEST(ErrorDocuments, RoundTripAndTheAlwaysWrittenList) {
  test::RunCases({
      ROUND_TRIP(ErrorResponse, R"({"errors":[{"detail":"no such appliance","status":404,"title":"Not Found"}]})"),
      ROUND_TRIP(ErrorResponse, R"({"errors":[{},null]})"),
      ROUND_TRIP(ErrorResponse, R"({"errors":[]})"),
      ROUND_TRIP(ErrorResponse, R"({"errors":null})"),
      REENCODES(ErrorResponse, "{}", R"({"errors":null})"),
      REENCODES(Error, R"({"status":0,"title":"","detail":"d","code":"E1"})", R"({"detail":"d"})"),
  });
}

TEST(ErrorDocuments, NullErrorsDecodeToNoList) {
  ErrorResponse doc;
  ASSERT_EQ(Decode(R"({"errors":null})", doc), nullptr);
  // Null leaves the optional unset, whereas [] sets it to an empty list; the two encode
  // differently.
  EXPECT_FALSE(doc.Errors.has_value());
}

TEST(ErrorDocuments, AreAlwaysValid) {
  test::RunCases({
      VALIDATES(ErrorResponse, R"({"errors":[{"detail":"","status":-1,"title":"x"},null]})", ""),
      VALIDATES(Error, R"({"status":999})", ""),
  });
}

}  // namespace
}  // namespace quorsvc::models
