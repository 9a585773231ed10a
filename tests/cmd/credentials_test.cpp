// The credential helper's cache, with a clock and a runner of the test's own:
// when it runs again (expiry, rejection), and that many callers at once make
// one run.
#include "cmd/credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "tests/testsupport/tempdir.h"

namespace {

using std::chrono::seconds;
using Time = std::chrono::system_clock::time_point;

Time At(long long s) { return Time(seconds(s)); }

// Each test shapes the fake world through the fixture's fields before or between calls. The
// lambdas made in Helper() capture this and read those fields when called, so a helper must not
// outlive the fixture, and a change to now_ or expires_ reaches a helper already built.
class CredentialCache : public ::testing::Test {
 protected:
  void SetUp() override {
    // A real, safe file: the checks before a run pass; the runner is ours.
    config_ = dir_.Write("config.yaml", "x: y\n");
    chmod(config_.c_str(), 0600);
    helper_ = dir_.Write("helper", "#!/bin/sh\n");
    chmod(helper_.c_str(), 0700);
  }

  std::unique_ptr<cmd::CredentialHelper> Helper() {
    cmd::CredentialHelper::World world;
    world.profile = "production";
    world.url = "https://api.example.com";
    world.now = [this] { return now_.load(); };
    world.run = [this](const support::HelperRun& run) {
      // inputs_ has no lock. This push relies on the helper never making two runs at once, and the
      // tests read the vector only when no call is under way.
      inputs_.push_back(run.input);
      // Counted before the answer is built, so the token carries the number of its run: the first
      // run gives token-1, and a test can tell from a value which run it came from.
      ++runs_;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // callers pile up meanwhile
      support::HelperResult r;
      r.outcome = support::HelperResult::Outcome::kExited;
      // The raw string leaves the token's quote open for the run number. Run 1 with expires_ empty
      // gives {"version":1,"tokens":{"admintoken":"token-1"}}; otherwise an expires member follows
      // the tokens object.
      r.output = R"({"version":1,"tokens":{"admintoken":"token-)" + std::to_string(runs_.load()) + "\"}" +
                 (expires_.empty() ? "" : ",\"expires\":\"" + expires_ + "\"") + "}";
      return r;
    };
    return std::make_unique<cmd::CredentialHelper>(cmd::HelperSettings{helper_, config_}, world);
  }

  testsupport::TempDir dir_;
  std::string config_, helper_;
  // Atomic because the clock may be read on any calling thread.
  std::atomic<Time> now_{At(1'800'000'000)};  // 2027-01-15T08:00:00Z
  std::string expires_;
  std::atomic<int> runs_{0};
  std::vector<std::string> inputs_;
};

TEST_F(CredentialCache, AnAnswerIsKeptUntilAMinuteBeforeItExpires) {
  expires_ = "2027-01-15T09:00:00Z";  // an hour after now
  auto helper = Helper();
  EXPECT_EQ(helper->Get("admintoken").value, "token-1");
  // 61 seconds are left, just over the minute, so the kept token still serves without a run.
  now_ = At(1'800'000'000 + 3600 - 61);
  EXPECT_EQ(helper->Get("admintoken").value, "token-1");
  EXPECT_EQ(runs_, 1);
  now_ = At(1'800'000'000 + 3600 - 59);  // less than a minute left
  EXPECT_EQ(helper->Get("admintoken").value, "token-2");
  EXPECT_EQ(runs_, 2);
  // Its new answer has the same expiry: every later need asks again.
  EXPECT_EQ(helper->Get("admintoken").value, "token-3");

  expires_.clear();  // no expiry: kept for the whole process
  auto forever = Helper();
  // The second helper starts with a cache of its own; resetting the count lets the check below see
  // its runs alone.
  runs_ = 0;
  (void)forever->Get("admintoken");
  // Decades past the first call: an answer without an expiry must not be given one by default.
  now_ = At(4'000'000'000);
  (void)forever->Get("admintoken");
  EXPECT_EQ(runs_, 1);
}

TEST_F(CredentialCache, ManyCallersAtOnceMakeOneRun) {
  auto helper = Helper();
  std::vector<std::thread> callers;
  std::atomic<int> right{0};
  // Each thread adds 1 only if it got token-1. A second run would hand out token-2, so both the
  // count of runs and this sum would show it.
  for (int i = 0; i < 16; ++i)
    callers.emplace_back([&] { right += helper->Get("admintoken").value == "token-1"; });
  for (auto& t : callers) t.join();
  EXPECT_EQ(runs_, 1);
  EXPECT_EQ(right, 16);
}

TEST_F(CredentialCache, ARejectionRunsItOnceForEveryoneWhoSawTheSameToken) {
  auto helper = Helper();
  const std::string first = helper->Get("admintoken").value;
  std::vector<std::thread> rejected;
  // All eight reject the same old token. One call replaces it; the others find that the cached
  // token is no longer the one they saw and take token-2 without a run. With the first Get that
  // makes two runs.
  for (int i = 0; i < 8; ++i) rejected.emplace_back([&] { EXPECT_EQ(helper->Refresh("admintoken", first).value, "token-2"); });
  for (auto& t : rejected) t.join();
  EXPECT_EQ(runs_, 2);
  // The last input belongs to the run after the rejection, the first to the plain Get: only the
  // former states a reason.
  EXPECT_NE(inputs_.back().find(R"("reason":"rejected")"), std::string::npos) << inputs_.back();
  EXPECT_EQ(inputs_.front().find("reason"), std::string::npos) << inputs_.front();
  // The source a Service asks goes through the same cache.
  auto source = helper->Source("admintoken");
  // Current is served from the cache. Rejected then names the very token cached, so it forces the
  // third run.
  EXPECT_EQ(source->Current().value, "token-2");
  EXPECT_EQ(source->Rejected("token-2").value, "token-3");
  // Only the latest token is listed; token-1 and token-2 were replaced.
  EXPECT_EQ(helper->Obtained(), std::vector<std::string>{"token-3"});
}

// Offsets are taken off to reach UTC: 09:00 at +01:00 and 07:30 at -00:30 are both 08:00Z.
TEST(Rfc3339, TimesAndNonTimes) {
  struct Case {
    const char* text;
    std::optional<long long> want;  // seconds since the epoch
  } cases[] = {
      {"2027-01-15T08:00:00Z", 1'800'000'000},
      {"2027-01-15t08:00:00z", 1'800'000'000},
      {"2027-01-15T09:00:00+01:00", 1'800'000'000},
      {"2027-01-15T07:30:00-00:30", 1'800'000'000},
      {"2027-01-15T08:00:00.999Z", 1'800'000'000},
      {"1970-01-01T00:00:00Z", 0},
      {"2027-01-15 08:00:00Z", std::nullopt},
      {"2027-01-15T08:00:00", std::nullopt},
      {"2027-13-15T08:00:00Z", std::nullopt},
      {"2027-01-15T24:00:00Z", std::nullopt},
      {"2027-01-15T08:00:00.Z", std::nullopt},
      {"2027-01-15T08:00:00+0100", std::nullopt},
      {"2027-01-15T08:00:00Zjunk", std::nullopt},
      {"tomorrow", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = cmd::ParseRfc3339(c.text);
    // Stops the test on a mismatch, so that want is never dereferenced while empty below.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      // The cast drops fractions of a second, so the .999 case compares equal to the whole second.
      EXPECT_EQ(std::chrono::duration_cast<seconds>(got->time_since_epoch()).count(), *c.want);
    }
  }
}

// A relative path with a slash is resolved against the config file's directory, and ~/ against
// home; a bare name stays as it is. Without a time limit in the profile, 10 applies.
TEST(HelperSettings, PathsAndTimeLimits) {
  const std::string config = "/etc/quorctl/config.yaml";
  const std::optional<std::string> home = "/home/op";
  struct Case {
    std::map<std::string, std::string> profile;
    std::string want_path;  // or the start of the failure
    // Zero marks a row that must fail, which is free to use because a limit of 0 is itself
    // refused.
    long long want_timeout;
  } cases[] = {
      {{{"credential_helper", "/usr/lib/quorctl/helper"}}, "/usr/lib/quorctl/helper", 10},
      {{{"credential_helper", "bin/helper"}}, "/etc/quorctl/bin/helper", 10},
      {{{"credential_helper", "./helper"}}, "/etc/quorctl/helper", 10},
      {{{"credential_helper", "~/bin/helper"}}, "/home/op/bin/helper", 10},
      {{{"credential_helper", "helper"}}, "helper", 10},  // refused when needed
      {{{"credential_helper", "/h"}, {"credential_helper_timeout", "60"}}, "/h", 60},
      {{{"credential_helper", "/h"}, {"credential_helper_timeout", "0"}}, "credential_helper_timeout must be", 0},
      {{{"credential_helper", "/h"}, {"credential_helper_timeout", "10s"}}, "credential_helper_timeout must be", 0},
      {{{"credential_helper", "/h"}, {"credential_helper_timeout", "3601"}}, "credential_helper_timeout must be", 0},
      {{{"credential_helper_timeout", "5"}}, "credential_helper_timeout is set, but no credential_helper", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want_path);
    const auto got = cmd::ReadHelperSettings(c.profile, config, home);
    if (c.want_timeout == 0) {
      ASSERT_FALSE(got.ok());
      EXPECT_TRUE(got.err->Error().starts_with(c.want_path)) << got.err->Error();
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.err->Error();
    ASSERT_TRUE(got.value.has_value());
    EXPECT_EQ(got.value->path, c.want_path);
    EXPECT_EQ(got.value->timeout.count(), c.want_timeout);
  }
  // An empty profile yields no settings at all, rather than settings with an empty path.
  EXPECT_FALSE(cmd::ReadHelperSettings({}, config, home).value.has_value());
}

}  // namespace
