// The audit log: what is recorded, paging and date filters.
#include <chrono>
#include <regex>

#include "sandbox/wire.h"
#include "tests/testsupport/sandbox_fixture.h"

namespace sandboxtest {
namespace {

// The tests make calls on an appliance, then fetch its log as admin and compare the entries and
// the paging data. Page appends its query as given, so it must be empty or begin with "?", and
// since log reads are not recorded it can be repeated without changing any count. Day and
// DayOffset both cut a timestamp to its first ten characters, so days can be compared as strings
// and used directly as start or end. Date tests rely on Age, which moves existing log entries back
// together with the registration.
class AuditLogTest : public SandboxTest {
 protected:
  Reply Page(const std::string& guid, const std::string& query) {
    return Call("GET", Path(guid, "/audit-log" + query), kTokens.admin);
  }
  // The day an entry happened on, YYYY-MM-DD.
  static std::string Day(const json& entry) {
    return entry.at("attributes").at("occurrence").get<std::string>().substr(0, 10);
  }
  // Negative values lie in the past. The steps are exactly 24 hours, which in UTC always moves the
  // date by one day.
  static std::string DayOffset(int days) {
    return sandbox::FormatTime(sandbox::Clock::now() + std::chrono::hours(24 * days)).substr(0, 10);
  }
};

TEST_F(AuditLogTest, RecordsEveryCallOnTheApplianceButItsOwnReads) {
  const std::string guid = NewGuid();
  const std::string token = Register(guid);
  Call("GET", Path(guid), kTokens.admin);
  // A call with an unknown token is refused but must still leave an entry on the appliance.
  Call("GET", Path(guid), "bogus");
  Call("POST", Path(guid, "/passphrases"), token, PassphraseBody("p1"));
  Call("PATCH", Path(guid, "/acl"), kTokens.admin, AclSwitchBody("enabled"));
  Call("POST", "/appliances", std::nullopt, RegistrationBody(guid));  // refused: registered already
  // This first read is made so that the second one would show it if reads were recorded.
  Page(guid, "");

  const Reply r = Page(guid, "");
  ASSERT_EQ(r.status, 200) << r.body;
  // Entries are expected oldest first. A refused call keeps the event ID and name of its
  // successful form, as with 1002; only the details tell them apart.
  const struct {
    std::string event_id, name, description, details;
  } expected[] = {
      {"1001", "appliance.register", "Appliance registration", "Registered, status enabled."},
      {"1002", "appliance.lookup", "Appliance lookup", "Status enabled."},
      {"1002", "appliance.lookup", "Appliance lookup", "Refused: 401 Unauthorized."},
      {"2002", "passphrase.generate", "Passphrase generation", "Passphrase ID 'p1'."},
      {"3002", "acl.switch", "ACL switch", "ip_acl set to enabled."},
      {"1001", "appliance.register", "Appliance registration", "Refused: 409 Conflict."},
  };
  const json& data = r.doc.at("data");
  // The sizes must agree before the loop, which uses the same index for both lists.
  ASSERT_EQ(data.size(), std::size(expected)) << r.body;
  const std::regex rfc3339(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");
  for (std::size_t i = 0; i < data.size(); ++i) {
    const json& a = data[i].at("attributes");
    EXPECT_EQ(data[i].at("type"), "audit_log");
    EXPECT_FALSE(data[i].at("id").get<std::string>().empty());
    EXPECT_EQ(a.at("appliance_guid"), guid);
    EXPECT_EQ(a.at("client_ip"), "127.0.0.1");
    EXPECT_EQ(a.at("event_id"), expected[i].event_id) << i;
    EXPECT_EQ(a.at("name"), expected[i].name) << i;
    EXPECT_EQ(a.at("description"), expected[i].description) << i;
    EXPECT_EQ(a.at("details"), expected[i].details) << i;
    EXPECT_TRUE(std::regex_match(a.at("occurrence").get<std::string>(), rfc3339));
  }
  // Another appliance's log holds none of it.
  const std::string other = NewGuid();
  Register(other);
  EXPECT_EQ(Page(other, "").doc.at("data").size(), 1u);
}

TEST_F(AuditLogTest, PagesThroughSixtyEntries) {
  const std::string guid = NewGuid();
  Register(guid);
  // The registration is the first entry, so 59 lookups bring the log to 60.
  for (int i = 0; i < 59; ++i) ASSERT_EQ(Call("GET", Path(guid), kTokens.admin).status, 200);

  // At 25 a page, 60 entries need three pages, and the third starts at index 50 and holds 10. A
  // page past the end is no error: page 4 gives 200, no entries and its own number as
  // current_page. The index -1 marks a row with no first entry to compare.
  const struct {
    std::string query;
    std::size_t entries;
    int first_id_index;  // of the 60 entries, counted from 0
    json meta;
  } cases[] = {
      {"", 25, 0, {{"count", 60}, {"current_page", 1}, {"first_page", 1}, {"last_page", 3}, {"per_page", 25}, {"total_pages", 3}}},
      {"?page=2&size=25", 25, 25, {{"count", 60}, {"current_page", 2}, {"first_page", 1}, {"last_page", 3}, {"per_page", 25}, {"total_pages", 3}}},
      {"?page=3&size=25", 10, 50, {{"count", 60}, {"current_page", 3}, {"first_page", 1}, {"last_page", 3}, {"per_page", 25}, {"total_pages", 3}}},
      {"?page=4", 0, -1, {{"count", 60}, {"current_page", 4}, {"first_page", 1}, {"last_page", 3}, {"per_page", 25}, {"total_pages", 3}}},
      {"?size=100", 60, 0, {{"count", 60}, {"current_page", 1}, {"first_page", 1}, {"last_page", 1}, {"per_page", 100}, {"total_pages", 1}}},
      {"?size=1&page=60", 1, 59, {{"count", 60}, {"current_page", 60}, {"first_page", 1}, {"last_page", 60}, {"per_page", 1}, {"total_pages", 60}}},
  };
  // The whole log on one page is the reference against which each page's first ID is checked.
  const Reply all = Page(guid, "?size=100");
  ASSERT_EQ(all.doc.at("data").size(), 60u);
  for (const auto& c : cases) {
    const Reply r = Page(guid, c.query);
    ASSERT_EQ(r.status, 200) << c.query << ": " << r.body;
    EXPECT_EQ(r.doc.at("meta"), c.meta) << c.query;
    ASSERT_EQ(r.doc.at("data").size(), c.entries) << c.query;
    if (c.entries > 0) {
      EXPECT_EQ(r.doc["data"][0]["id"], all.doc["data"][c.first_id_index]["id"]) << c.query;
    }
  }
  // Paging did not add entries: reads of the log are not logged.
  EXPECT_EQ(Page(guid, "").doc["meta"]["count"], 60);

  // Values out of range are refused rather than clamped, and "?page=" with nothing after it is an
  // error, although leaving page out gives the first page.
  for (const std::string query : {"?page=0", "?page=-1", "?page=x", "?page=", "?size=0", "?size=101", "?size=2.5"}) {
    const Reply r = Page(guid, query);
    EXPECT_EQ(r.status, 400) << query;
    if (r.status == 400) {
      EXPECT_EQ(r.Error().at("title"), "Bad Request");
    }
  }
  const Reply bad_size = Page(guid, "?size=101");
  EXPECT_EQ(bad_size.Error().at("detail"), "size must be a whole number from 1 to 100, received '101'.");
}

TEST_F(AuditLogTest, DateFiltersTakeWholeUtcDaysBothEndsIncluded) {
  const std::string guid = NewGuid();
  Register(guid);
  for (int i = 0; i < 3; ++i) Call("GET", Path(guid), kTokens.admin);
  Age(guid, 72);  // these four entries now lie three days back
  for (int i = 0; i < 2; ++i) Call("GET", Path(guid), kTokens.admin);

  // The entries are copied because the reply is a temporary; a reference into it would dangle
  // after this statement.
  const json all = Page(guid, "?size=100").doc.at("data");
  ASSERT_EQ(all.size(), 6u);
  const std::string old_day = Day(all[0]);
  const std::string new_day = Day(all[5]);
  // The filters can only be told apart if the two groups fall on different days.
  ASSERT_LT(old_day, new_day);
  // Expected counts are worked out from the unfiltered entries with both ends included; an empty
  // bound leaves that side open.
  const auto count_between = [&](const std::string& from, const std::string& to) {
    return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const json& e) {
      return (from.empty() || Day(e) >= from) && (to.empty() || Day(e) <= to);
    }));
  };

  const struct {
    std::string start, end;
  } ranges[] = {{new_day, ""}, {"", old_day}, {old_day, old_day}, {new_day, new_day}, {old_day, new_day},
                {DayOffset(-30), DayOffset(-10)}};
  for (const auto& range : ranges) {
    std::string query = "?size=100";
    if (!range.start.empty()) query += "&start=" + range.start;
    if (!range.end.empty()) query += "&end=" + range.end;
    const Reply r = Page(guid, query);
    ASSERT_EQ(r.status, 200) << query;
    EXPECT_EQ(static_cast<int>(r.doc.at("data").size()), count_between(range.start, range.end)) << query;
    EXPECT_EQ(r.doc["meta"]["count"], count_between(range.start, range.end)) << query;
  }
  // Fixed numbers tie the helper down: two lookups after aging, and one registration plus three
  // lookups before. Otherwise a helper that counted nothing could agree with a server that
  // returned nothing.
  EXPECT_EQ(count_between(new_day, ""), 2);
  EXPECT_EQ(count_between("", old_day), 4);

  // Nothing in range: no pages, every page counter 0.
  const Reply none = Page(guid, "?start=" + DayOffset(2));
  ASSERT_EQ(none.status, 200);
  EXPECT_EQ(none.doc.at("data"), json::array());
  EXPECT_EQ(none.doc.at("meta"), (json{{"count", 0}, {"current_page", 0}, {"first_page", 0}, {"last_page", 0},
                                       {"per_page", 25}, {"total_pages", 0}}));

  // Some of these have the right shape but name no real day, such as 2024-02-30; others are
  // unpadded or carry a time. The last has two valid dates with the start after the end.
  for (const std::string& query : std::vector<std::string>{"?start=2024-13-01", "?start=2024-02-30", "?end=yesterday", "?end=2024-1-1",
                                  "?start=2024-01-01T00:00:00Z", "?start=" + new_day + "&end=" + old_day}) {
    const Reply r = Page(guid, query);
    EXPECT_EQ(r.status, 400) << query;
  }
  EXPECT_EQ(Page(guid, "?end=yesterday").Error().at("detail"),
            "end must be a date written YYYY-MM-DD, received 'yesterday'.");
}

}  // namespace
}  // namespace sandboxtest
