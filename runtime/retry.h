// Sending a request again when the service is busy or the connection failed,
// as a client that wraps another. Only what cannot do harm is sent twice: a
// request that never left is always safe; a busy answer (429, 502, 503, 504),
// a time-out or a lost connection are retried only for GET, PUT and PATCH,
// whose second arrival changes nothing the first did not. POST and DELETE,
// once they may have reached the server, are never sent again.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/http.h"
#include "support/stop.h"

namespace runtime {

struct RetryPolicy {
  int retries = 0;  // further attempts after the first
  // Back-off before retry k (from 1): a random wait of up to
  // min(max_backoff, first_backoff * 2^(k-1)) ("full jitter").
  Duration first_backoff = std::chrono::milliseconds(250);
  Duration max_backoff = std::chrono::seconds(8);
  // A Retry-After longer than this waits only this long.
  Duration max_retry_after = std::chrono::seconds(60);
};

// Parses a Retry-After value: delay-seconds or an HTTP date, relative to `now`
// (a date in the past is no wait at all). nullopt when it is neither.
std::optional<Duration> ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now);

// Where a pace reads the time and waits: the steady clock, or a test's own,
// so that waits are observed on a clock nobody has to sit out.
class PaceClock {
 public:
  virtual ~PaceClock() = default;
  virtual Clock::time_point Now() = 0;
  // Blocks on `wake`, whose mutex `lock` holds, until `until` or a
  // notification; may return early (callers check again).
  virtual void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                         Clock::time_point until) = 0;
};

// The pace that every request of a run keeps, shared by all its workers: at
// most `rate` requests a second, a pause that a Retry-After imposes on all,
// and the run's stop, which ends every wait at once and lets nothing start.
class Pace {
 public:
  // rate <= 0: no limit. No clock: the steady clock. No stop: its own.
  explicit Pace(double rate = 0, std::shared_ptr<PaceClock> clock = nullptr,
                std::shared_ptr<support::Stop> stop = nullptr);

  // The time on the pace's clock.
  Clock::time_point Now() const { return clock_->Now(); }

  // Waits until a request may start. False once the run is stopped: the
  // request must not be sent.
  bool Wait();
  // No request starts before `until`, whichever worker asks.
  void PauseAll(Clock::time_point until);
  // Sleeps for `d` unless stopped first; false when stopped.
  bool Sleep(Duration d);
  // Halts the run's stop: every waiter wakes, and from then on nothing
  // waits and no request starts.
  void Stop();
  bool Stopped() const { return stop_->Halted(); }

  // The longest spacing a rate can ask for: a day between requests.
  static constexpr std::chrono::hours kLongestInterval{24};

 private:
  Clock::duration Interval() const;

  const double rate_;
  const std::shared_ptr<PaceClock> clock_;
  const std::shared_ptr<support::Stop> stop_;
  std::mutex mu_;
  std::condition_variable wake_;
  Clock::time_point next_slot_{};
  Clock::time_point paused_until_{};
  support::Stop::Watch watch_;  // last: gone before what it wakes
};

// What the retrying client tells its caller about the last request.
struct AttemptCount {
  int attempts = 0;  // of the last request
  // A fleet run's line, whose requests start in input order (both may be
  // empty): `turn` is asked before each request's first attempt waits for the
  // pace, and blocks until the lines before have started (false: the run
  // stopped, nothing is sent); `on_send` is told as each attempt passes the
  // pace, just before it goes out.
  std::function<bool()> turn;
  std::function<void()> on_send;
  // Why its last outcome, one that is sent again for some request, was not:
  // "<METHOD> is never sent twice", kNoRetriesLeftReason or kStoppedReason.
  // Empty when it succeeded, was retried to success, or is never retried.
  std::string not_retried;
};

inline constexpr const char* kNoRetriesLeftReason = "no retries left";
inline constexpr const char* kStoppedReason = "the run was stopped";

// `on_retry` (may be empty) is told before each retry, for the run's totals.
std::shared_ptr<HTTPClient> NewRetryingClient(std::shared_ptr<HTTPClient> inner, RetryPolicy policy,
                                              std::shared_ptr<Pace> pace, std::shared_ptr<AttemptCount> count,
                                              std::function<void()> on_retry = nullptr);

}  // namespace runtime
