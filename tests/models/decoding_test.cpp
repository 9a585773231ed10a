/*
 * Exercises the JSON reader and writer at their limits: empty bodies, malformed or oversized
 * input, deep nesting, type mismatches, trailing text and invalid UTF-8. Most failure tests decode
 * into a page that already has content and then encode it again, which proves that a refused body
 * changes nothing. Blank input is reported by one shared error object, compared by identity, while
 * other failures carry a message that names the cause or the member. Several inputs are tens of
 * megabytes or 100000 levels deep, so the tests also depend on the reader not recursing without
 * bound.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "quorsvc/models/appliances_get_response.h"
#include "quorsvc/models/appliances_guid_audit_log_get_response.h"
#include "quorsvc/models/error_response.h"
#include "tests/models/helpers.h"

namespace quorsvc::models {
namespace {

std::string Repeat(std::string_view piece, std::size_t n) {
  std::string out;
  // Reserving the final size avoids repeated reallocation for the large inputs built here. A count
  // of zero gives an empty string.
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// A page that already holds something, to see that failures leave it alone.
AppliancesGUIDAuditLogGetResponse FilledPage() {
  AppliancesGUIDAuditLogGetResponse page;
  // EXPECT rather than ASSERT, because the fatal form needs a function returning void.
  EXPECT_EQ(Decode(R"({"data":[{"id":"keep"}],"meta":{"count":3}})", page), nullptr);
  return page;
}

TEST(Decoding, BodyWithoutAValueIsTheEndOfInput) {
  // The three bodies are nothing, one space, and a mix of the JSON white space characters; all
  // count as having no value.
  for (std::string_view body : {"", " ", "\r\n\t  \n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(body)));
    auto page = FilledPage();
    EXPECT_EQ(Decode(body, page), support::EndOfInput());  // the same object: callers compare identity
    EXPECT_EQ(Encode(page), R"({"data":[{"id":"keep"}],"meta":{"count":3}})");
    Any any;
    EXPECT_EQ(Decode(body, any), support::EndOfInput());
  }
}

// Every one of these is refused with an error (never EndOfInput), and the target
// keeps what it had.
TEST(Decoding, BadAndHostileBodiesAreErrors) {
  // The first and third texts are never closed, yet the expected message is about depth: the limit
  // of 512 is hit long before the end is reached. The nested keys a and x are not declared by the
  // page, so the limit also applies to values that are being skipped.
  const std::string deep_arrays = Repeat("[", 100000);
  const std::string deep_closed = Repeat("[", 100000) + Repeat("]", 100000);
  const std::string deep_objects = Repeat(R"({"a":)", 100000);
  const std::string deep_member = R"({"data":[{"attributes":)" + Repeat(R"({"x":)", 100000);
  // 50u << 20 is 52428800 characters with no closing quote.
  const std::string unterminated_huge = R"({"data":[{"id":")" + std::string(50u << 20, 'x');
  struct Case {
    // These are views, so the strings built above must outlive the table. Literals in the rows
    // live for the whole program.
    std::string_view name, body, error_has;
  } cases[] = {
      {"deep arrays", deep_arrays, "deeper than 512"},
      {"deep and closed", deep_closed, "deeper than 512"},
      {"deep objects", deep_objects, "deeper than 512"},
      {"deep inside a member", deep_member, "deeper than 512"},
      {"unterminated 50 MB string", unterminated_huge, "invalid JSON"},
      {"truncated object", R"({"data":[{"id":"x")", "invalid JSON"},
      {"truncated key", R"({"data")", "invalid JSON"},
      {"lone brace", "{", "invalid JSON"},
      {"bare word", "nul", "invalid JSON"},
      {"invalid UTF-8", "{\"data\":[{\"id\":\"\xff\xfe\"}]}", "invalid JSON"},
      {"lone surrogate escape", R"({"data":[{"id":"\ud800"}]})", "invalid JSON"},
      {"1e400 for an integer", R"({"meta":{"count":1e400}})", "invalid JSON"},
      {"2^63 for an integer", R"({"meta":{"count":9223372036854775808}})", R"(member "meta.count")"},
      {"below int64", R"({"meta":{"count":-9223372036854775809}})", R"(member "meta.count")"},
      {"30 digits for an integer", R"({"meta":{"total_pages":123456789012345678901234567890}})",
       R"(member "meta.total_pages")"},
      {"fraction for an integer", R"({"meta":{"per_page":25.0}})", "of type int64"},
      {"exponent for an integer", R"({"meta":{"per_page":1e2}})", "of type int64"},
      {"text for an integer", R"({"meta":{"count":"3"}})", R"(cannot decode string into member "meta.count")"},
      {"number for a text", R"({"data":[{"attributes":{"name":7}}]})", R"(member "data.0.attributes.name")"},
      {"object for a list", R"({"data":{"id":"x"}})", R"(cannot decode object into member "data")"},
      {"list for an object", R"({"meta":[1]})", R"(member "meta" of AppliancesGUIDAuditLogGetResponse)"},
      {"link that is no text", R"({"links":{"self":{}}})", R"(member "links.self")"},
      {"top-level array", R"([{"data":[]}])", "cannot decode array into AppliancesGUIDAuditLogGetResponse"},
      {"top-level text", R"("data")", "cannot decode string"},
      {"top-level number", "42", "cannot decode number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh page for each row, so that damage done by one body cannot hide or cause a failure in
    // the next.
    auto page = FilledPage();
    auto err = Decode(c.body, page);
    ASSERT_NE(err, nullptr);
    // Callers tell a missing body from a broken one by comparing with this object, so a truncated
    // body such as {"data" must not return it.
    EXPECT_NE(err, support::EndOfInput());
    EXPECT_NE(err->Error().find(c.error_has), std::string::npos) << err->Error();
    // Together with the 50 MB row, this bounds the message whatever the size of the input.
    EXPECT_LT(err->Error().size(), 400u);  // the offending text is never echoed whole
    EXPECT_EQ(Encode(page), R"({"data":[{"id":"keep"}],"meta":{"count":3}})");
  }
}

// What a body can make the reader hold is bounded by the values it keeps, not
// by its size: members no document declares are passed over unbuilt.
TEST(Decoding, UnknownMembersAreNotKeptAndKeptValuesAreBounded) {
  // With the limit at 100000, the figure in the message below, this is 100010. Repeat then adds
  // one more element after the last comma, so each list holds 100011 values.
  const std::size_t over = kMaxJsonValues + 10;
  const std::string tiny_values = "[" + Repeat("0,", over) + "0]";
  const std::string empty_objects = Repeat("{},", over) + "{}";

  // Unknown at the top, inside a record and inside each list element.
  for (const std::string& body : {R"({"junk":)" + tiny_values + R"(,"meta":{"count":3}})",
                                  R"({"meta":{"count":3,"junk":)" + tiny_values + "}}",
                                  R"({"data":[{"id":"a","junk":)" + tiny_values + R"(}],"meta":{"count":3}})"}) {
    AppliancesGUIDAuditLogGetResponse page;
    // The message shows just the first 40 characters, since a whole body runs to hundreds of
    // kilobytes.
    ASSERT_EQ(Decode(body, page), nullptr) << body.substr(0, 40);
    // Count sits after the junk in two bodies and before it in one, so reading has to resume
    // correctly behind a skipped value.
    EXPECT_EQ(page.Meta->Count, 3);
  }

  // Kept values: a free-form member and a list of records.
  struct Case {
    std::string_view name;
    // Owned text, unlike the views in the earlier table: each body is joined from temporaries that
    // are gone once the table is built.
    std::string body;
  } cases[] = {
      {"free-form member", R"({"meta":)" + tiny_values + "}"},
      {"list of empty records", R"({"data":[)" + empty_objects + "]}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppliancesGetResponse doc;
    AppliancesGUIDAuditLogGetResponse page;
    // The free-form row needs the listing document, whose meta takes any value. On the audit log
    // page meta is an object of counters, and the array would be refused for its type instead of
    // its size.
    auto err = c.name == "free-form member" ? Decode(c.body, doc) : Decode(c.body, page);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->Error(), "invalid JSON: JSON holds more than 100000 values");
  }
}

TEST(Decoding, NestingUpToTheLimitIsRead) {
  // The page object is level 1, so meta may hold 511 more levels.
  const std::string at_limit = R"({"meta":)" + Repeat("[", 511) + Repeat("]", 511) + "}";
  // One object plus 512 arrays makes 513 levels, one more than is allowed.
  const std::string over_limit = R"({"meta":)" + Repeat("[", 512) + Repeat("]", 512) + "}";
  AppliancesGetResponse doc;
  ASSERT_EQ(Decode(at_limit, doc), nullptr);
  // Encoding and printing are checked at full depth as well, since both have to walk the same
  // nesting as the reader.
  EXPECT_EQ(Encode(doc.Meta), Repeat("[", 511) + Repeat("]", 511));
  EXPECT_EQ(Print(doc.Meta), Repeat("[", 511) + Repeat("]", 511));
  ASSERT_NE(Decode(over_limit, doc), nullptr);
}

TEST(Decoding, LargeTextsAreReadWrittenAndPrintedWhole) {
  const std::string big(50u << 20, 'a');
  const std::string body = R"({"data":[{"attributes":{"name":")" + big + R"("}}]})";
  AppliancesGUIDAuditLogGetResponse page;
  ASSERT_EQ(Decode(body, page), nullptr);
  EXPECT_EQ((*page.Data)[0]->Attributes->Name.size(), big.size());
  EXPECT_EQ(Encode(page), body);
  // Compares lengths: the name plus the frame printed around it when every other member is blank.
  // The frame shows how absent values print: nothing for a text, map[] for links and <nil> for a
  // null object.
  EXPECT_EQ(Print(page).size(), big.size() + std::string("{Data:[&{Attributes:&{ApplianceGUID: ClientIP: "
                                                         "Description: Details: EventID: Name: Occurrence:} "
                                                         "ID: Links:map[] Type:}] Links:map[] Meta:<nil>}")
                                                 .size());
}

TEST(Decoding, ReadsTheFirstValueAndIgnoresWhatFollows) {
  // Reading stops at the end of the first complete value, so neither the unclosed bracket nor the
  // second object is looked at. The caller gets no sign that more text followed.
  test::RunCases({
      REENCODES(ErrorResponse, R"(  {"errors":[{"status":1}]} trailing [garbage)", R"({"errors":[{"status":1}]})"),
      REENCODES(ErrorResponse, R"({"errors":[]}{"errors":null})", R"({"errors":[]})"),
      // A repeated key: the last one wins.
      REENCODES(ErrorResponse, R"({"errors":[{"title":"a","title":"b"}]})", R"({"errors":[{"title":"b"}]})"),
      // A top-level null is an empty document.
      REENCODES(ErrorResponse, "null", R"({"errors":null})"),
  });
}

TEST(Encoding, TextsAreEscapedAndInvalidUTF8Replaced) {
  Error doc;
  // Covers each kind of byte: characters with short escapes, a control character without one, DEL,
  // valid two-byte and four-byte sequences, a stray ff, a lead byte c3 cut short by a parenthesis,
  // and ed a0 80, a surrogate encoded as UTF-8.
  doc.Title = "a\"b\\c\n\t\x01\x7f é \xff\xc3(\xed\xa0\x80 \xf0\x9f\x98\x80";
  doc.Detail = "</script>";
  const std::string json = Encode(doc);
  // One replacement character (EF BF BD) is written for each invalid byte, so ff and c3 give two
  // and the surrogate gives three, while the parenthesis survives. DEL and the slash in </script>
  // are left unescaped.
  EXPECT_EQ(json, "{\"detail\":\"</script>\",\"title\":\"a\\\"b\\\\c\\n\\t\\u0001\x7f é "
                  "\xEF\xBF\xBD\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD \xf0\x9f\x98\x80\"}");
  // What was written reads back, with the replacement characters in place.
  Error back;
  ASSERT_EQ(Decode(json, back), nullptr);
  EXPECT_EQ(Encode(back), json);
  // Printing shows the raw bytes and does not fail either.
  EXPECT_EQ(Print(doc), "{Detail:</script> Status:0 Title:" + doc.Title + "}");
}

}  // namespace
}  // namespace quorsvc::models
