#include "runtime/retry.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <random>

#include "support/text.h"

namespace runtime {
namespace {

bool Idempotent(const std::string& method) { return method == "GET" || method == "PUT" || method == "PATCH"; }

bool BusyStatus(int status) { return status == 429 || status == 502 || status == 503 || status == 504; }

// Which requests an outcome may send again: none, those whose repetition does
// no harm, or every one (the request never left).
enum class Again { kNever, kIdempotentOnly, kAlways };

Again Classify(const support::Result<HttpResponse>& result) {
  if (!result.ok()) {
    const auto failure = support::As<TransportError>(result.err);
    if (!failure) return Again::kNever;
    if (failure->Stage() == FailureStage::kNotSent) return Again::kAlways;
    const bool may_have_arrived =
        failure->Stage() == FailureStage::kTimedOut || failure->Stage() == FailureStage::kConnectionLost;
    return may_have_arrived ? Again::kIdempotentOnly : Again::kNever;
  }
  return BusyStatus(result.value.status_code) ? Again::kIdempotentOnly : Again::kNever;
}

// Whether this outcome may be sent again at all.
bool Retryable(const HttpRequest& request, const support::Result<HttpResponse>& result) {
  const Again again = Classify(result);
  return again == Again::kAlways || (again == Again::kIdempotentOnly && Idempotent(request.method));
}

Duration Backoff(const RetryPolicy& policy, int retry) {
  Duration ceiling = policy.first_backoff;
  for (int i = 1; i < retry && ceiling < policy.max_backoff; ++i) ceiling *= 2;
  ceiling = std::min(ceiling, policy.max_backoff);
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<Duration::rep> pick(0, ceiling.count());
  return Duration(pick(random));
}

class RetryingClient : public HTTPClient {
 public:
  RetryingClient(std::shared_ptr<HTTPClient> inner, RetryPolicy policy, std::shared_ptr<Pace> pace,
                 std::shared_ptr<AttemptCount> count, std::function<void()> on_retry)
      : inner_(std::move(inner)),
        policy_(policy),
        pace_(std::move(pace)),
        count_(std::move(count)),
        on_retry_(std::move(on_retry)) {}

  support::Result<HttpResponse> Do(const HttpRequest& request) override {
    count_->attempts = 0;
    count_->not_retried.clear();
    support::Result<HttpResponse> last;
    const auto stopped = [&] {
      count_->not_retried = kStoppedReason;
      return last;
    };
    const auto not_sent = [&] {
      last = support::Error(std::make_shared<const TransportError>(
          Where(request) + ": not sent: the run was stopped",
          FailureStage::kNotSent));
      return stopped();
    };
    if (count_->turn && !count_->turn()) return not_sent();
    for (int attempt = 1;; ++attempt) {
      // A stopped run sends nothing more, a first attempt included.
      if (!pace_->Wait()) {
        if (attempt == 1) return not_sent();
        return stopped();
      }
      count_->attempts = attempt;
      if (count_->on_send) count_->on_send();
      // Counted as it goes out: a retry the stop cut short was never one.
      if (attempt > 1 && on_retry_) on_retry_();
      last = inner_->Do(request);
      if (!Retryable(request, last)) {
        if (Classify(last) == Again::kIdempotentOnly) count_->not_retried = request.method + " is never sent twice";
        return last;
      }
      if (attempt > policy_.retries) {
        count_->not_retried = kNoRetriesLeftReason;
        return last;
      }
      if (pace_->Stopped()) return stopped();
      Duration wait = Backoff(policy_, attempt);
      if (last.ok()) {
        if (auto asked = ParseRetryAfter(last.value.Header("Retry-After"), std::chrono::system_clock::now())) {
          wait = std::min(*asked, policy_.max_retry_after);
          const int status = last.value.status_code;
          // The service says it is overloaded as a whole: every worker waits.
          if (status == 429 || status == 503) pace_->PauseAll(pace_->Now() + wait);
        }
      }
      if (!pace_->Sleep(wait)) return stopped();
    }
  }

 private:
  std::shared_ptr<HTTPClient> inner_;
  RetryPolicy policy_;
  std::shared_ptr<Pace> pace_;
  std::shared_ptr<AttemptCount> count_;
  std::function<void()> on_retry_;
};

}  // namespace

std::optional<Duration> ParseRetryAfter(std::string_view value, std::chrono::system_clock::time_point now) {
  value = support::StripWhitespace(value);
  if (value.empty()) return std::nullopt;
  if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::int64_t seconds = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // Too many digits to count is a very long wait: the caller's cap applies.
    if (ec == std::errc::result_out_of_range || seconds > std::int64_t{1} << 32) return std::chrono::hours(24 * 365);
    if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
    return std::chrono::seconds(seconds);
  }
  // An HTTP date: "Sun, 06 Nov 1994 08:49:37 GMT".
  std::tm tm{};
  const std::string text(value);
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  if (!end || *end != '\0') return std::nullopt;
  const std::time_t at = timegm(&tm);
  if (at == static_cast<std::time_t>(-1)) return std::nullopt;
  // Clamped in seconds before any finer count: a date centuries away must not
  // overflow the clock's ticks. A year ahead is past every cap already.
  using std::chrono::seconds;
  const std::int64_t now_s = std::chrono::duration_cast<seconds>(now.time_since_epoch()).count();
  const std::int64_t year = 365 * 24 * 3600;
  const std::int64_t at_s = std::clamp<std::int64_t>(at, now_s - 1, now_s + year);
  const auto when = std::chrono::system_clock::time_point(seconds(at_s));
  if (when <= now) return Duration::zero();
  return std::chrono::duration_cast<Duration>(when - now);
}

namespace {

class SteadyPaceClock : public PaceClock {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void WaitUntil(std::condition_variable& wake, std::unique_lock<std::mutex>& lock,
                 Clock::time_point until) override {
    wake.wait_until(lock, until);
  }
};

}  // namespace

Pace::Pace(double rate, std::shared_ptr<PaceClock> clock, std::shared_ptr<support::Stop> stop)
    : rate_(rate),
      clock_(clock ? std::move(clock) : std::make_shared<SteadyPaceClock>()),
      stop_(stop ? std::move(stop) : std::make_shared<support::Stop>()),
      watch_(*stop_, [this] {
        // Taken and left, so that no waiter is between its check and its wait.
        { std::lock_guard<std::mutex> lock(mu_); }
        wake_.notify_all();
      }) {}

bool Pace::Wait() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    if (Stopped()) return false;
    const auto now = clock_->Now();
    if (now < paused_until_) {
      clock_->WaitUntil(wake_, lock, paused_until_);
      continue;
    }
    if (rate_ <= 0) return true;
    // Each request takes the next free slot, one interval after the last.
    const auto slot = std::max(now, next_slot_);
    next_slot_ = slot + Interval();
    while (!Stopped() && clock_->Now() < slot) clock_->WaitUntil(wake_, lock, slot);
    return !Stopped();
  }
}

void Pace::PauseAll(Clock::time_point until) {
  std::lock_guard<std::mutex> lock(mu_);
  paused_until_ = std::max(paused_until_, until);
}

bool Pace::Sleep(Duration d) {
  std::unique_lock<std::mutex> lock(mu_);
  const auto until = clock_->Now() + std::chrono::duration_cast<Clock::duration>(d);
  while (!Stopped() && clock_->Now() < until) clock_->WaitUntil(wake_, lock, until);
  return !Stopped();
}

void Pace::Stop() { stop_->Halt(support::StopReason::kInterrupted); }

Clock::duration Pace::Interval() const {
  // Counted in seconds first: a tiny rate must not overflow the clock's ticks.
  const double seconds = std::min(1.0 / rate_, std::chrono::duration<double>(kLongestInterval).count());
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

std::shared_ptr<HTTPClient> NewRetryingClient(std::shared_ptr<HTTPClient> inner, RetryPolicy policy,
                                              std::shared_ptr<Pace> pace, std::shared_ptr<AttemptCount> count,
                                              std::function<void()> on_retry) {
  if (!pace) pace = std::make_shared<Pace>();
  if (!count) count = std::make_shared<AttemptCount>();
  return std::make_shared<RetryingClient>(std::move(inner), policy, std::move(pace), std::move(count),
                                          std::move(on_retry));
}

}  // namespace runtime
