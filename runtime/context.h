// Cancellation for one request: cancelled by hand from any thread, or done by
// itself once its deadline has passed.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "support/error.h"

namespace runtime {

// Request time-outs are durations in nanoseconds, the unit the tool's
// parameter objects count in (30 s = 30000000000).
using Duration = std::chrono::nanoseconds;
using Clock = std::chrono::steady_clock;

class RequestContext {
 public:
  // Never done until Cancel().
  RequestContext() = default;
  explicit RequestContext(Clock::time_point deadline) : deadline_(deadline) {}

  static std::shared_ptr<RequestContext> Background() { return std::make_shared<RequestContext>(); }
  static std::shared_ptr<RequestContext> WithTimeout(Duration timeout) {
    return std::make_shared<RequestContext>(Clock::now() + timeout);
  }

  // Safe to call from another thread while a request is running.
  void Cancel() { cancelled_.store(true); }

  bool Done() const { return Err() != nullptr; }

  // Null while live; "context canceled" or "context deadline exceeded" after.
  support::Error Err() const;

  const std::optional<Clock::time_point>& Deadline() const { return deadline_; }

 private:
  std::atomic<bool> cancelled_{false};
  std::optional<Clock::time_point> deadline_;
};

}  // namespace runtime
