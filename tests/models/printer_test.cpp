#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quorsvc/models/appliances_get_response.h"
#include "quorsvc/models/appliances_guid_acl_ip_get_response.h"
#include "quorsvc/models/appliances_guid_audit_log_get_response.h"
#include "quorsvc/models/appliances_post_request.h"
#include "quorsvc/models/error_response.h"
#include "tests/models/helpers.h"

namespace quorsvc::models {
namespace {

// Decodes json as a T and prints a reference to it, as a response's Error
// text prints its payload.
template <class T>
std::string PrintJSON(std::string_view json) {
  auto doc = std::make_shared<T>();
  if (auto err = Decode(json, *doc)) return "error: " + err->Error();
  return Print(doc);
}

TEST(Printing, RecordFormWithNestedDocumentsInFull) {
  struct Case {
    std::string_view type;
    std::string (*print)(std::string_view);
    std::string_view json, printed;
  } cases[] = {
      {"ErrorResponse", &PrintJSON<ErrorResponse>,
       R"({"errors":[{"detail":"x","status":404,"title":"Not Found"}]})",
       "&{Errors:[&{Detail:x Status:404 Title:Not Found}]}"},
      // Missing and empty lists and maps print alike.
      {"ErrorResponse", &PrintJSON<ErrorResponse>, R"({"errors":null})", "&{Errors:[]}"},
      {"ErrorResponse", &PrintJSON<ErrorResponse>, R"({"errors":[{},null]})",
       "&{Errors:[&{Detail: Status:0 Title:} <nil>]}"},
      {"AppliancesGetResponse", &PrintJSON<AppliancesGetResponse>,
       R"({"data":[{"attributes":{"auth_token":"t","created":"c","status":"enabled"},"id":"i",)"
       R"("links":{"self":"https://s","alt":"https://a"},"type":"appliance"},null],"links":{},"meta":{"count":1.50}})",
       "&{Data:[&{Attributes:&{AuthToken:t Created:c Status:enabled} ID:i "
       "Links:map[alt:https://a self:https://s] Type:appliance} <nil>] Links:map[] Meta:{\"count\":1.50}}"},
      {"AppliancesGetResponse", &PrintJSON<AppliancesGetResponse>, "{}", "&{Data:[] Links:map[] Meta:<nil>}"},
      {"AppliancesGUIDAuditLogGetResponse", &PrintJSON<AppliancesGUIDAuditLogGetResponse>,
       R"({"data":[{"attributes":{"name":"with spaces"}}],"meta":{"count":1,"current_page":2,"last_page":3}})",
       "&{Data:[&{Attributes:&{ApplianceGUID: ClientIP: Description: Details: EventID: Name:with spaces "
       "Occurrence:} ID: Links:map[] Type:}] Links:map[] Meta:&{Count:1 CurrentPage:2 FirstPage:0 LastPage:3 "
       "PerPage:0 TotalPages:0}}"},
      {"AppliancesGUIDACLIPGetResponse", &PrintJSON<AppliancesGUIDACLIPGetResponse>,
       R"({"data":{"attributes":{"cidr_blocks":["10.0.0.0/8","192.0.2.1"]},"id":"ip_acl","type":"ip_acl"}})",
       "&{Data:&{Attributes:&{CidrBlocks:[10.0.0.0/8 192.0.2.1]} ID:ip_acl Links:map[] Type:ip_acl} Links:map[]}"},
      {"AppliancesPostRequest", &PrintJSON<AppliancesPostRequest>,
       R"({"data":{"attributes":{"k":[1, "v"]},"id":"x","type":"appliance"}})",
       R"(&{Data:&{Attributes:{"k":[1,"v"]} ID:x Type:appliance}})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::string(c.json));
    EXPECT_EQ(c.print(c.json), c.printed);
  }
}

TEST(Printing, ValuesAndAbsentReferences) {
  Error error{.Detail = "d", .Status = -7, .Title = "t"};
  EXPECT_EQ(Print(error), "{Detail:d Status:-7 Title:t}");
  EXPECT_EQ(Print(std::shared_ptr<ErrorResponse>()), "<nil>");
  EXPECT_EQ(Print(std::make_shared<ErrorResponse>()), "&{Errors:[]}");
}

}  // namespace
}  // namespace quorsvc::models
