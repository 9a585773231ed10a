// Misbehaviour on request, for tests and benches of clients: failures picked
// by arrival, target or share, with their status and Retry-After and no trace
// in the state; late answers; connections closed after N requests; what
// /_sandbox/stats counts and how it starts over; preloaded appliances.
#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "tests/testsupport/sandbox_fixture.h"

namespace sandboxtest {
namespace {

using namespace std::chrono_literals;

class MisbehaviourTest : public SandboxTest {
 protected:
  // The "meta" of GET /_sandbox/stats, through a connection of its own.
  json Stats() {
    const Reply r = CallVia(*NewClient(), "GET", "/_sandbox/stats", kTokens.admin);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.doc.is_discarded() ? json() : r.doc["meta"];
  }
  // Polls the statistics until `done` holds of them; a guard against a hang,
  // not a bound on time.
  json StatsOnce(const std::function<bool(const json&)>& done) {
    json stats = Stats();
    for (const auto deadline = std::chrono::steady_clock::now() + 20s;
         !done(stats) && std::chrono::steady_clock::now() < deadline; stats = Stats()) {
      std::this_thread::sleep_for(10ms);
    }
    return stats;
  }
};

TEST_F(MisbehaviourTest, ChosenRequestsFailWithTheStatusAndRetryAfterAsked) {
  // Lookups of the preloaded appliances A and B, in the order of `targets`.
  const struct {
    std::string name;
    sandbox::FaultOptions faults;
    std::string targets;
    std::vector<int> statuses;
    std::string title;  // of the failures
  } cases[] = {
      {"no fault", {}, "AAB", {200, 200, 200}, ""},
      {"arrivals 2-3", {.fail_from = 2, .fail_to = 3, .retry_after = "1"}, "AAAA", {200, 503, 503, 200},
       "Service Unavailable"},
      {"arrival 2 only", {.fail_from = 2, .fail_to = 2, .fail_status = 429}, "ABA", {200, 429, 200},
       "Too Many Requests"},
      {"once per target",
       {.fail_once = true, .fail_status = 429, .retry_after = "Wed, 21 Oct 2015 07:28:00 GMT"},
       "AABBA",
       {429, 200, 429, 200, 200},
       "Too Many Requests"},
      {"every one", {.fail_share = 1, .fail_status = 500}, "AB", {500, 500}, "Internal Server Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart(c.faults, 2);
    for (std::size_t i = 0; i < c.targets.size(); ++i) {
      const std::string guid = sandbox::PreloadGuid(c.targets[i] == 'A' ? 1 : 2);
      const Reply r = Call("GET", Path(guid), kTokens.admin);
      SCOPED_TRACE("request " + std::to_string(i + 1));
      EXPECT_EQ(r.status, c.statuses[i]) << r.body;
      EXPECT_EQ(r.content_type, "application/vnd.api+json");
      if (r.status == 200) {
        EXPECT_EQ(r.doc["data"]["id"], guid);
        EXPECT_FALSE(r.headers.count("Retry-After"));
        continue;
      }
      EXPECT_EQ(r.Error(), json({{"detail", "The sandbox was told to fail this request."},
                                 {"status", c.statuses[i]},
                                 {"title", c.title}}));
      EXPECT_EQ(r.Header("Retry-After"), c.faults.retry_after);
      EXPECT_EQ(r.headers.count("Retry-After"), c.faults.retry_after.empty() ? 0u : 1u);
    }

    // The sandbox's own endpoints never fail, however they are spelled.
    EXPECT_EQ(Call("GET", "/%5Fsandbox/stats", kTokens.admin).status, 200);
    const json stats = Stats();
    const json& records = stats["records"];
    ASSERT_EQ(records.size(), c.targets.size()) << stats.dump();
    int injected = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i]["arrival"], i + 1);
      EXPECT_EQ(records[i]["method"], "GET");
      EXPECT_EQ(records[i]["target"], Path(sandbox::PreloadGuid(c.targets[i] == 'A' ? 1 : 2)));
      EXPECT_EQ(records[i]["status"], c.statuses[i]);
      EXPECT_EQ(records[i]["injected"], c.statuses[i] != 200);
      injected += c.statuses[i] != 200;
    }
    EXPECT_EQ(stats["requests"]["injected"], injected);
  }
}

TEST_F(MisbehaviourTest, ARandomShareFailsAboutThatShare) {
  Restart({.fail_share = 0.5});
  client_->set_keep_alive(true);
  int failed = 0;
  for (int i = 0; i < 400; ++i) failed += Call("GET", "/appliances").status == 503;
  // 400 fair coins: 200 on average, a standard deviation of 10.
  EXPECT_GT(failed, 120);
  EXPECT_LT(failed, 280);
}

TEST_F(MisbehaviourTest, AFailedRequestLeavesNoTrace) {
  Restart({.fail_from = 1, .fail_to = 1});
  const std::string guid = NewGuid();
  EXPECT_EQ(Call("POST", "/appliances", std::nullopt, RegistrationBody(guid)).status, 503);
  EXPECT_EQ(Call("GET", Path(guid), kTokens.admin).status, 404);
  Register(guid);
  const Reply log = Call("GET", Path(guid, "/audit-log"), kTokens.admin);
  ASSERT_EQ(log.doc["data"].size(), 1u) << log.body;
  EXPECT_EQ(log.doc["data"][0]["attributes"]["name"], "appliance.register");
}

TEST_F(MisbehaviourTest, DelayedAnswersAreHeldBackAtLeastTheDelay) {
  Restart({.delay = 30ms, .delay_jitter = 20ms});
  client_->set_keep_alive(true);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(Call("GET", "/appliances").status, 200);
  std::vector<std::int64_t> holds;
  const json stats = Stats();
  for (const json& r : stats["records"]) holds.push_back(r["answered_us"].get<std::int64_t>() - r["arrived_us"].get<std::int64_t>());
  ASSERT_EQ(holds.size(), 20u);
  for (const std::int64_t hold : holds) EXPECT_GE(hold, 30000);
  // Each answer draws its own jitter from 0 to 20 ms: twenty draws all within
  // 2 ms of each other would be a one-in-10^18 event.
  EXPECT_GT(*std::max_element(holds.begin(), holds.end()) - *std::min_element(holds.begin(), holds.end()), 2000);
}

TEST_F(MisbehaviourTest, ConnectionsCloseAfterTheRequestsAsked) {
  const struct {
    std::size_t close_after;
    std::size_t connections;   // used by seven requests on one kept-alive client
    std::string third_answer;  // its Connection header
  } cases[] = {
      {0, 1, ""},
      {3, 3, "close"},
      {1, 7, "close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("close after " + std::to_string(c.close_after));
    Restart({.close_after = c.close_after});
    client_->set_keep_alive(true);
    for (int i = 1; i <= 7; ++i) {
      const Reply r = Call("GET", "/appliances");
      EXPECT_EQ(r.status, 200);
      if (i == 3) {
        EXPECT_EQ(r.Header("Connection"), c.third_answer);
      }
    }
    client_->stop();
    const json stats = Stats();
    EXPECT_EQ(stats["connections"]["used"], c.connections) << stats.dump();
    // Requests 1-3 on the first connection, 4-6 on the next, and so on.
    const json& records = stats["records"];
    ASSERT_EQ(records.size(), 7u);
    const std::size_t per = c.close_after == 0 ? 7 : c.close_after;
    for (std::size_t i = 1; i < records.size(); ++i) {
      EXPECT_EQ(records[i]["connection"] == records[i - 1]["connection"], i % per != 0) << "request " << i + 1;
    }
  }
}

TEST_F(MisbehaviourTest, AQuietCloseGivesNoNotice) {
  Restart({.close_after = 2, .close_quietly = true});
  client_->set_keep_alive(true);
  EXPECT_EQ(Call("GET", "/appliances").Header("Keep-Alive"), "timeout=5, max=2");
  const Reply last = Call("GET", "/appliances");
  EXPECT_EQ(last.status, 200);
  EXPECT_FALSE(last.headers.count("Connection"));
  // The client still holds the connection; the sandbox closed it all the same.
  const json stats = StatsOnce([](const json& s) { return s["connections"]["open"] == 0; });
  EXPECT_EQ(stats["connections"]["open"], 0) << stats.dump();
  EXPECT_EQ(stats["connections"]["used"], 1);
}

// A hang-up serves the request (its change is made) and closes the
// connection before a byte of the answer; the stats say which.
TEST_F(MisbehaviourTest, AHangUpServesTheRequestAndSendsNoAnswer) {
  Restart({.hang_up_every = 2});
  client_->set_keep_alive(true);
  const std::string first = NewGuid(), second = NewGuid();
  EXPECT_EQ(Call("POST", "/appliances", std::nullopt, RegistrationBody(first)).status, 201);
  httplib::Request cut;
  cut.method = "POST";
  cut.path = "/appliances";
  cut.body = RegistrationBody(second);
  cut.set_header("Content-Type", "application/vnd.api+json");
  const auto answer = client_->send(cut);
  EXPECT_FALSE(answer) << "an answer came: " << answer->status;
  // The second registration was made all the same (arrival 3 answers).
  EXPECT_EQ(Call("GET", Path(second), kTokens.admin).status, 200);
  const json stats = Stats();
  EXPECT_EQ(stats["requests"]["hung_up"], 1) << stats.dump();
  EXPECT_EQ(stats["requests"]["answered"], 2);
  ASSERT_EQ(stats["records"].size(), 3u);
  EXPECT_EQ(stats["records"][1]["hung_up"], true);
  EXPECT_EQ(stats["records"][1]["status"], 201);
  EXPECT_EQ(stats["connections"]["used"], 2);  // the hung-up one, then a new one
}

TEST_F(MisbehaviourTest, StatsCountConnectionsAndStartOverWhenReset) {
  std::vector<std::unique_ptr<httplib::SSLClient>> clients;
  for (int i = 0; i < 3; ++i) {
    clients.push_back(NewClient());
    clients.back()->set_keep_alive(true);
    EXPECT_EQ(CallVia(*clients.back(), "GET", "/appliances").status, 200);
  }
  json stats = Stats();
  EXPECT_EQ(stats["connections"], json({{"accepted", 4}, {"used", 3}, {"open", 3}, {"peak_open", 3}}));
  EXPECT_EQ(stats["requests"], json({{"arrived", 3}, {"answered", 3}, {"injected", 0}, {"hung_up", 0}, {"dropped", 0}}));
  std::set<std::uint64_t> connections;
  for (const json& r : stats["records"]) {
    connections.insert(r["connection"].get<std::uint64_t>());
    EXPECT_LE(r["arrived_us"], r["answered_us"]);
    EXPECT_LE(r["answered_us"], stats["now_us"]);
  }
  EXPECT_EQ(connections.size(), 3u);
  const json first = stats["records"][0];

  // A closed connection no longer counts as open; the peak stays.
  clients[2]->stop();
  stats = StatsOnce([](const json& s) { return s["connections"]["open"] == 2; });
  EXPECT_EQ(stats["connections"]["open"], 2) << stats.dump();
  EXPECT_EQ(stats["connections"]["peak_open"], 3);

  const Reply reset = Call("DELETE", "/_sandbox/stats", kTokens.admin);
  EXPECT_EQ(reset.status, 200) << reset.body;
  stats = Stats();
  EXPECT_EQ(stats["connections"], json({{"accepted", 1}, {"used", 0}, {"open", 0}, {"peak_open", 0}}));
  EXPECT_EQ(stats["requests"], json({{"arrived", 0}, {"answered", 0}, {"injected", 0}, {"hung_up", 0}, {"dropped", 0}}));
  EXPECT_EQ(stats["records"], json::array());

  // A connection kept from before counts again once it carries a request.
  EXPECT_EQ(CallVia(*clients[0], "POST", "/appliances", std::nullopt, RegistrationBody(NewGuid())).status, 201);
  stats = Stats();
  EXPECT_EQ(stats["connections"], json({{"accepted", 2}, {"used", 1}, {"open", 1}, {"peak_open", 1}}));
  ASSERT_EQ(stats["records"].size(), 1u);
  EXPECT_EQ(stats["records"][0]["arrival"], 1);
  EXPECT_EQ(stats["records"][0]["connection"], first["connection"]);
  EXPECT_EQ(stats["records"][0]["method"], "POST");
  EXPECT_EQ(stats["records"][0]["status"], 201);
  EXPECT_GT(stats["records"][0]["arrived_us"], first["answered_us"]);
}

TEST_F(MisbehaviourTest, StatsNeedTheAdminToken) {
  const struct {
    std::string method;
    std::optional<std::string> token;
    int status;
  } cases[] = {
      {"GET", std::nullopt, 401}, {"GET", kTokens.superadmin, 403}, {"DELETE", kTokens.manufacturer, 403},
      {"PUT", kTokens.admin, 405}, {"GET", kTokens.admin, 200},
  };
  for (const auto& c : cases) {
    const Reply r = Call(c.method, "/_sandbox/stats", c.token);
    EXPECT_EQ(r.status, c.status) << c.method;
    if (c.status == 405) {
      EXPECT_EQ(r.Header("Allow"), "GET, DELETE");
    }
  }
}

TEST_F(MisbehaviourTest, PreloadedAppliancesAreRegisteredLikeAnyOther) {
  EXPECT_EQ(sandbox::PreloadGuid(1), "00000000-0000-4000-8000-000000000001");
  EXPECT_EQ(sandbox::PreloadGuid(100000), "00000000-0000-4000-8000-000000100000");
  Restart({}, 3);
  const Reply list = Call("GET", "/appliances");
  ASSERT_EQ(list.doc["data"].size(), 3u) << list.body;
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(list.doc["data"][i]["id"], sandbox::PreloadGuid(i + 1));
  const Reply log = Call("GET", Path(sandbox::PreloadGuid(3), "/audit-log"), kTokens.admin);
  ASSERT_EQ(log.doc["data"].size(), 1u) << log.body;
  EXPECT_EQ(log.doc["data"][0]["attributes"]["name"], "appliance.register");
  // Preloading is no request: only the listing and the log count.
  EXPECT_EQ(Stats()["requests"]["arrived"], 2);
}

}  // namespace
}  // namespace sandboxtest
