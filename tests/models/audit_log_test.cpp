/*
 * Checks how the audit log page, its entries and its paging counters are decoded, re-encoded and
 * validated. One complete entry is defined as a macro and repeated inside page bodies, so that the
 * list, links and meta are tested together. Validation reaches appliance_guid and type, while the
 * counters and the other texts pass unchecked.
 */
#include <gtest/gtest.h>

#include "quorsvc/models/appliances_guid_audit_log_get_response.h"
#include "tests/models/helpers.h"

namespace quorsvc::models {
namespace {

#define GUID "3fa85f64-5717-4562-b3fc-2c963f66afa6"
// The occurrence has a space where the appliance times have a T; it is carried as text and comes
// back unchanged.
#define ENTRY                                                                                                     \
  R"({"attributes":{"appliance_guid":")" GUID R"(","client_ip":"192.0.2.7","description":"Token reset",)" \
  R"("details":"by admin","event_id":"E42","name":"reset","occurrence":"2024-05-06 07:08:09"},)"          \
  R"("id":"1","links":{"self":"https://s"},"type":"audit_log"})"

TEST(AuditLogDocuments, RoundTripFullAndMinimal) {
  // A zero counter is treated as absent: {"count":0,"per_page":null} is written as {}. A meta
  // object that was sent empty stays {}, since its presence is recorded separately from its
  // contents. Data is written as null when missing, as in the other list documents.
  test::RunCases({
      ROUND_TRIP(AppliancesGUIDAuditLogGetResponse,
                 "{\"data\":[" ENTRY "," ENTRY R"(],"links":{"next":"https://n"},)"
                 R"("meta":{"count":50,"current_page":1,"first_page":1,"last_page":2,"per_page":25,"total_pages":2}})"),
      // Counters span the whole int64 range.
      ROUND_TRIP(AppliancesGUIDAuditLogGetResponseMeta,
                 R"({"count":9223372036854775807,"current_page":-9223372036854775808})"),
      REENCODES(AppliancesGUIDAuditLogGetResponseMeta, R"({"count":0,"per_page":null})", "{}"),
      ROUND_TRIP(AppliancesGUIDAuditLogGetResponse, R"({"data":null})"),
      ROUND_TRIP(AppliancesGUIDAuditLogGetResponse, R"({"data":[]})"),
      REENCODES(AppliancesGUIDAuditLogGetResponse, "{}", R"({"data":null})"),
      REENCODES(AppliancesGUIDAuditLogGetResponse, R"({"meta":{}})", R"({"data":null,"meta":{}})"),
      // Unknown keys, in an entry or its attributes, are ignored.
      REENCODES(AuditLogModel, R"({"attributes":{"severity":"high","name":"n"},"future":{"x":1},"id":"7"})",
                R"({"attributes":{"name":"n"},"id":"7"})"),
  });
}

TEST(AuditLogDocuments, ValidationNamesEntriesByIndex) {
  // An empty type, a negative count and a current_page beyond the last all pass. When two entries
  // fail, the first ends the walk, so index 1 is named and index 2 is not. In the AuditLogModel
  // row the UUID is wrong in its variant digit, c where 8, 9, a or b is required; upper-case
  // digits are accepted.
  test::RunCases({
      VALIDATES(AppliancesGUIDAuditLogGetResponse,
                "{\"data\":[" ENTRY R"(,{"type":""}],"meta":{"count":-1,"current_page":99}})", ""),
      VALIDATES(AppliancesGUIDAuditLogGetResponse, "{\"data\":[" ENTRY R"(,{"type":"auditlog"},{"type":"x"}]})",
                "[data.1:[type]]"),
      VALIDATES(AppliancesGUIDAuditLogGetResponse, R"({"data":[null,{"attributes":{"appliance_guid":"g"}}]})",
                "[data.1:[attributes:[attributes.appliance_guid]]]"),
      VALIDATES(AuditLogModel, R"({"attributes":{"appliance_guid":"3fa85f64-5717-4562-c3fc-2c963f66afa6"},"type":"Audit_Log"})",
                "[attributes:[attributes.appliance_guid] type]"),
      VALIDATES(AuditLogModelAttributes, R"({"appliance_guid":"3FA85F64-5717-4562-B3FC-2C963F66AFA6"})", ""),
  });
}

}  // namespace
}  // namespace quorsvc::models
