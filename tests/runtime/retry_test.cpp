// The retrying client over a scripted inner client, on a clock of the test's
// own: what is sent again and how often, how long it waits, and the pace that
// all workers of a run share.
#include "runtime/retry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using runtime::Clock;
using runtime::Duration;
using runtime::FailureStage;

// A clock that never sits out a wait: it jumps to the end of it. A hook may
// run during the next wait, with the pace unlocked, as another worker would;
// that wait then ends where the hook left the time, as a wait woken by a
// notification does, and the pace decides whether to wait on.
class JumpingClock : public runtime::PaceClock {
 public:
  Clock::time_point now = Clock::time_point{} + 1000h;
  std::function<void()> during_next_wait;

  Clock::time_point Now() override { return now; }
  void WaitUntil(std::condition_variable&, std::unique_lock<std::mutex>& lock, Clock::time_point until) override {
    if (auto hook = std::exchange(during_next_wait, nullptr)) {
      lock.unlock();
      hook();
      lock.lock();
      return;
    }
    now = std::max(now, until);
  }
};

// One outcome of a request: an answer with this status, or a transport
// failure at this stage.
struct Outcome {
  int status = 200;
  runtime::Headers headers;
  std::optional<FailureStage> failure;
};
Outcome Answer(int status, runtime::Headers headers = {}) { return {status, std::move(headers), std::nullopt}; }
Outcome Failure(FailureStage stage) { return {0, {}, stage}; }

// Answers request k with outcome k of its script, the last one over and over;
// notes when each request was sent.
class Scripted : public runtime::HTTPClient {
 public:
  Scripted(std::vector<Outcome> script, const JumpingClock& clock) : script_(std::move(script)), clock_(clock) {}

  support::Result<runtime::HttpResponse> Do(const runtime::HttpRequest&) override {
    sent_at.push_back(clock_.now);
    const Outcome& o = script_[std::min(sent_at.size(), script_.size()) - 1];
    if (o.failure) return support::Error(std::make_shared<const runtime::TransportError>("it failed", *o.failure));
    runtime::HttpResponse response;
    response.status_code = o.status;
    response.headers = o.headers;
    return response;
  }

  std::vector<Clock::time_point> sent_at;

 private:
  std::vector<Outcome> script_;
  const JumpingClock& clock_;
};

// A retrying client over a script, with its pace on a jumping clock.
struct Rig {
  std::shared_ptr<JumpingClock> clock = std::make_shared<JumpingClock>();
  std::shared_ptr<runtime::Pace> pace;
  std::shared_ptr<Scripted> inner;
  std::shared_ptr<runtime::AttemptCount> count = std::make_shared<runtime::AttemptCount>();
  int retries_told = 0;
  std::shared_ptr<runtime::HTTPClient> client;

  Rig(std::vector<Outcome> script, int retries, double rate = 0,
      std::shared_ptr<runtime::Pace> shared_pace = nullptr, std::shared_ptr<JumpingClock> shared_clock = nullptr) {
    if (shared_clock) clock = std::move(shared_clock);
    pace = shared_pace ? std::move(shared_pace) : std::make_shared<runtime::Pace>(rate, clock);
    inner = std::make_shared<Scripted>(std::move(script), *clock);
    client = runtime::NewRetryingClient(inner, {.retries = retries}, pace, count, [this] { ++retries_told; });
  }

  support::Result<runtime::HttpResponse> Send(const std::string& method = "GET") {
    runtime::HttpRequest request;
    request.method = method;
    request.url = "https://api.example.com/alpha/appliances/x";
    return client->Do(request);
  }
};

// Only what cannot do harm goes out twice. A request that never left is
// always safe; an answer saying the service is busy, a time-out and a lost
// connection only for the methods whose second arrival changes nothing the
// first did not. Every cell runs with two retries allowed against a server
// that fails the same way each time: 'Y' is three attempts, 'N' one.
TEST(RetryingClient, WhatIsSentAgain) {
  const std::vector<std::pair<std::string, Outcome>> columns = {
      {"not sent", Failure(FailureStage::kNotSent)},
      {"connection lost", Failure(FailureStage::kConnectionLost)},
      {"timed out", Failure(FailureStage::kTimedOut)},
      {"other failure", Failure(FailureStage::kOther)},
      {"429", Answer(429)},
      {"502", Answer(502)},
      {"503", Answer(503)},
      {"504", Answer(504)},
      {"500", Answer(500)},
      {"404", Answer(404)},
      {"200", Answer(200)},
  };
  const std::vector<std::pair<std::string, std::string>> rows = {
      // method    sent lost time othr 429 502 503 504 500 404 200
      {"GET",     "Y    Y    Y    N    Y   Y   Y   Y   N   N   N"},
      {"PUT",     "Y    Y    Y    N    Y   Y   Y   Y   N   N   N"},
      {"PATCH",   "Y    Y    Y    N    Y   Y   Y   Y   N   N   N"},
      {"POST",    "Y    N    N    N    N   N   N   N   N   N   N"},
      {"DELETE",  "Y    N    N    N    N   N   N   N   N   N   N"},
  };
  for (const auto& [method, marks] : rows) {
    std::string cells = marks;
    cells.erase(std::remove(cells.begin(), cells.end(), ' '), cells.end());
    ASSERT_EQ(cells.size(), columns.size()) << method;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto& [name, outcome] = columns[i];
      SCOPED_TRACE(method + " " + name);
      Rig rig({outcome}, 2);
      const auto got = rig.Send(method);
      const int want_attempts = cells[i] == 'Y' ? 3 : 1;
      EXPECT_EQ(rig.inner->sent_at.size(), static_cast<std::size_t>(want_attempts));
      EXPECT_EQ(rig.count->attempts, want_attempts);
      EXPECT_EQ(rig.retries_told, want_attempts - 1);
      // Whatever the last attempt got is what the caller gets.
      if (outcome.failure) {
        ASSERT_FALSE(got.ok());
        const auto failure = support::As<runtime::TransportError>(got.err);
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->Stage(), *outcome.failure);
      } else {
        ASSERT_TRUE(got.ok()) << got.err->Error();
        EXPECT_EQ(got.value.status_code, outcome.status);
      }
    }
  }
}

// Retries stop at the first answer that is not busy, or when the budget is
// spent; the attempt count says how many went out for the last request.
TEST(RetryingClient, StopsAtTheBudgetOrTheFirstGoodAnswer) {
  const struct {
    std::string name;
    int retries;
    std::vector<Outcome> script;
    int want_attempts;
    int want_status;
  } cases[] = {
      {"no retries", 0, {Answer(503), Answer(200)}, 1, 503},
      {"the budget spent", 2, {Answer(503), Answer(429), Answer(502), Answer(200)}, 3, 502},
      {"the budget just enough", 3, {Answer(503), Answer(429), Answer(502), Answer(200)}, 4, 200},
      {"a good answer ends it", 5, {Failure(FailureStage::kConnectionLost), Answer(201), Answer(503)}, 2, 201},
      {"a final answer ends it", 5, {Answer(504), Answer(404), Answer(200)}, 2, 404},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.script, c.retries);
    const auto got = rig.Send("PUT");
    ASSERT_TRUE(got.ok()) << got.err->Error();
    EXPECT_EQ(got.value.status_code, c.want_status);
    EXPECT_EQ(rig.count->attempts, c.want_attempts);
    EXPECT_EQ(rig.inner->sent_at.size(), static_cast<std::size_t>(c.want_attempts));
  }
  // The count is per request, not per client.
  Rig rig({Answer(503), Answer(200), Answer(200)}, 1);
  rig.Send();
  EXPECT_EQ(rig.count->attempts, 2);
  rig.Send();
  EXPECT_EQ(rig.count->attempts, 1);
}

// The first back-off is a random wait of at most 250 ms (full jitter): over
// many first retries none waits longer, and the waits spread over the range.
TEST(RetryingClient, FirstBackoffIsAtMostAQuarterSecond) {
  Duration longest{0};
  for (int run = 0; run < 200; ++run) {
    Rig rig({Answer(503), Answer(200)}, 1);
    const auto start = rig.clock->now;
    ASSERT_TRUE(rig.Send().ok());
    ASSERT_EQ(rig.inner->sent_at.size(), 2u);
    longest = std::max(longest, std::chrono::duration_cast<Duration>(rig.inner->sent_at[1] - start));
  }
  EXPECT_LE(longest, 250ms);
  EXPECT_GT(longest, 125ms);  // all 200 below half the range: about 2^-200
}

std::string HttpDate(std::chrono::system_clock::time_point at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

// What a Retry-After asks of the next attempt, as the retrying client keeps it.
TEST(RetryingClient, RetryAfterSetsTheWait) {
  const struct {
    std::string name;
    std::string value;
    Duration low, high;  // the wait before the second attempt lies here
  } cases[] = {
      {"seconds", "7", 7s, 7s},
      {"no wait", "0", 0s, 0s},
      {"over the cap", "3600", 60s, 60s},
      {"beyond counting", "99999999999999999999", 60s, 60s},
      {"a date in the past", "Sun, 06 Nov 1994 08:49:37 GMT", 0s, 0s},
      // The date has whole seconds: up to one of them is lost writing it.
      {"a date 30 s ahead", HttpDate(std::chrono::system_clock::now() + 30s), 29s, 30s},
      {"a date a day ahead", HttpDate(std::chrono::system_clock::now() + 24h), 60s, 60s},
      {"garbage: the back-off", "soon", 0s, 250ms},
  };
  for (const int status : {429, 503}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(status) + " " + c.name);
      Rig rig({Answer(status, {{"Retry-After", c.value}}), Answer(200)}, 1);
      const auto start = rig.clock->now;
      ASSERT_TRUE(rig.Send().ok());
      ASSERT_EQ(rig.inner->sent_at.size(), 2u);
      const auto waited = rig.inner->sent_at[1] - start;
      EXPECT_GE(waited, c.low);
      EXPECT_LE(waited, c.high);
    }
  }
}

TEST(ParseRetryAfter, SecondsOrAnHttpDate) {
  // Sun, 06 Nov 1994 08:49:37 GMT
  const auto now = std::chrono::system_clock::from_time_t(784111777);
  const struct {
    std::string value;
    std::optional<Duration> want;
  } cases[] = {
      {"120", 120s},
      {"0", 0s},
      {" 5 ", 5s},
      {"007", 7s},
      {"Sun, 06 Nov 1994 08:49:37 GMT", 0s},     // now
      {"Sun, 06 Nov 1994 07:49:37 GMT", 0s},     // an hour ago: no wait
      {"Sat, 01 Jan 1994 00:00:00 GMT", 0s},
      {"Sun, 06 Nov 1994 08:51:07 GMT", 90s},    // in 90 s: until then
      {"Mon, 07 Nov 1994 08:49:37 GMT", 24h},
      {"", std::nullopt},
      {"soon", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"1.5", std::nullopt},
      {"5s", std::nullopt},
      {"5 5", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37", std::nullopt},      // no zone
      {"Sun, 06 Nov 1994 08:49:37 GMT!", std::nullopt},  // trailing text
      {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(runtime::ParseRetryAfter(c.value, now), c.want) << "'" << c.value << "'";
  }
  // Dates any server may send, centuries away: no overflow, a wait far
  // beyond any cap for the future, none for the past.
  const auto future = runtime::ParseRetryAfter("Fri, 01 Jan 2300 00:00:00 GMT", now);
  ASSERT_TRUE(future.has_value());
  EXPECT_GE(*future, 24h);
  EXPECT_EQ(runtime::ParseRetryAfter("Sat, 01 Jan 1600 00:00:00 GMT", now), 0s);
  // Too many digits to count: a wait far beyond any cap, never none.
  const auto huge = runtime::ParseRetryAfter("99999999999999999999", now);
  ASSERT_TRUE(huge.has_value());
  EXPECT_GE(*huge, 24h);
}

// A 429 or a 503 with Retry-After says the service as a whole is overloaded:
// every worker of the run waits, not only the one that was told. A 502 or 504
// comes from a gateway and holds back only the request that got it.
TEST(RetryingClient, OverloadPausesEveryWorker) {
  const struct {
    int status;
    Duration other_waits;
  } cases[] = {{429, 5s}, {503, 5s}, {502, 0s}, {504, 0s}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Rig told({Answer(c.status, {{"Retry-After", "5"}}), Answer(200)}, 1);
    Rig other({Answer(200)}, 1, 0, told.pace, told.clock);
    const auto start = told.clock->now;
    // The other worker asks while the told one sits out its Retry-After.
    told.clock->during_next_wait = [&] { ASSERT_TRUE(other.Send().ok()); };
    ASSERT_TRUE(told.Send().ok());
    ASSERT_EQ(other.inner->sent_at.size(), 1u);
    EXPECT_EQ(other.inner->sent_at[0] - start, c.other_waits);
    ASSERT_EQ(told.inner->sent_at.size(), 2u);
    EXPECT_EQ(told.inner->sent_at[1] - start, 5s);
  }
}

// A stopped pace ends a Retry-After wait at once, and nothing is sent again.
TEST(RetryingClient, StopEndsTheWaitWithoutARetry) {
  Rig rig({Answer(503, {{"Retry-After", "30"}}), Answer(200)}, 3);
  rig.clock->during_next_wait = [&] { rig.pace->Stop(); };
  const auto start = rig.clock->now;
  const auto got = rig.Send();
  EXPECT_EQ(rig.clock->now - start, 0s);  // not a moment of the 30 s sat out
  ASSERT_TRUE(got.ok()) << got.err->Error();
  EXPECT_EQ(got.value.status_code, 503);
  EXPECT_EQ(rig.inner->sent_at.size(), 1u);
  EXPECT_EQ(rig.count->attempts, 1);
  EXPECT_EQ(rig.retries_told, 0) << "a retry counted that was never sent";
}

// At most `rate` requests a second over all workers, retries included: each
// takes the next slot one interval after the last; time spent idle is no
// credit for a burst later.
TEST(Pace, SpacesRequestsOnItsClock) {
  Rig first({Answer(503), Answer(200)}, 1, 4.0);  // 250 ms apart
  Rig second({Answer(200)}, 1, 0, first.pace, first.clock);
  const auto start = first.clock->now;
  ASSERT_TRUE(first.Send().ok());   // two attempts: slots 0 and 250 ms (the back-off is shorter)
  ASSERT_TRUE(second.Send().ok());  // 500 ms
  ASSERT_TRUE(second.Send().ok());  // 750 ms
  ASSERT_EQ(first.inner->sent_at.size(), 2u);
  ASSERT_EQ(second.inner->sent_at.size(), 2u);
  EXPECT_EQ(first.inner->sent_at[0] - start, 0ms);
  EXPECT_EQ(first.inner->sent_at[1] - start, 250ms);
  EXPECT_EQ(second.inner->sent_at[0] - start, 500ms);
  EXPECT_EQ(second.inner->sent_at[1] - start, 750ms);

  first.clock->now += 10s;  // idle
  const auto later = first.clock->now;
  ASSERT_TRUE(second.Send().ok());
  ASSERT_TRUE(second.Send().ok());
  ASSERT_EQ(second.inner->sent_at.size(), 4u);
  EXPECT_EQ(second.inner->sent_at[2] - later, 0ms);
  EXPECT_EQ(second.inner->sent_at[3] - later, 250ms);
}

// A rate so low that its interval would overflow the clock's ticks spaces
// requests by the longest interval instead of losing the limit.
TEST(Pace, ATinyRateIsTheLongestInterval) {
  Rig rig({Answer(200)}, 0, 1e-12);
  const auto start = rig.clock->now;
  ASSERT_TRUE(rig.Send().ok());
  ASSERT_TRUE(rig.Send().ok());
  ASSERT_EQ(rig.inner->sent_at.size(), 2u);
  EXPECT_EQ(rig.inner->sent_at[1] - start, runtime::Pace::kLongestInterval);
}

// Once the run is stopped nothing is sent, a first attempt included; each
// attempt that is sent is told first.
TEST(RetryingClient, AStoppedRunSendsNoFirstAttempt) {
  Rig rig({Failure(FailureStage::kNotSent), Answer(200)}, 3);
  int told = 0;
  rig.count->on_send = [&] { ++told; };
  ASSERT_TRUE(rig.Send().ok());
  EXPECT_EQ(told, 2);
  EXPECT_EQ(rig.inner->sent_at.size(), 2u);

  rig.pace->Stop();
  const auto got = rig.Send("DELETE");
  ASSERT_FALSE(got.ok());
  const auto failure = support::As<runtime::TransportError>(got.err);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Stage(), FailureStage::kNotSent);
  EXPECT_NE(failure->Error().find("not sent: the run was stopped"), std::string::npos) << failure->Error();
  EXPECT_EQ(rig.inner->sent_at.size(), 2u) << "sent after the stop";
  EXPECT_EQ(told, 2);
  EXPECT_EQ(rig.count->not_retried, runtime::kStoppedReason);
}

}  // namespace
