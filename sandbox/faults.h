// Misbehaviour on request, for tests and benches of clients: failing chosen
// API requests with a status and Retry-After, answering late, and closing
// kept-alive connections. With the default options the sandbox behaves as it
// always does.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>

#include "sandbox/api.h"

namespace sandbox {

struct FaultOptions {
  // Which API requests fail; a request fails when any of these picks it.
  double fail_share = 0;            // at random, this share (0 to 1) of them
  std::uint64_t fail_from = 0;      // the requests numbered fail_from..fail_to in
  std::uint64_t fail_to = 0;        // arrival order, from 1 (0: none)
  bool fail_once = false;           // the first request of each method and target
  int fail_status = 503;            // 400 to 599
  std::string retry_after{};        // the Retry-After value sent with each failure; "": none
  // Every API answer, failures too, leaves this much later than it was made,
  // plus a random 0 to delay_jitter.
  std::chrono::milliseconds delay{0};
  std::chrono::milliseconds delay_jitter{0};
  // A connection is closed after this many requests (0: after 10,000), with
  // "Connection: close" on the last answer unless close_quietly.
  std::size_t close_after = 0;
  bool close_quietly = false;
  // Requests served (their change made) whose connection is then closed
  // without the answer, as a backend that restarts or a balancer's idle
  // time-out does: every hang_up_every-th API request by arrival (0: none),
  // and at random this share (0 to 1) of them.
  std::uint64_t hang_up_every = 0;
  double hang_up_share = 0;
};

// Refuses values out of range, by flag name and in the texts the flag reader
// uses (sandbox/ranges.h).
support::Error Validate(const FaultOptions& options);

// Decides, thread-safely, which requests fail and how late answers leave.
class Faults {
 public:
  explicit Faults(FaultOptions options);

  const FaultOptions& options() const { return options_; }

  // The failure to answer the API request numbered `arrival` with, if it is
  // to fail; the request itself is then not served.
  std::optional<Response> Fail(std::uint64_t arrival, std::string_view method, std::string_view target);
  // Whether the API request numbered `arrival` is served and then left
  // without its answer.
  bool HangUp(std::uint64_t arrival);
  // How long to hold the next answer back.
  std::chrono::microseconds Delay();
  // Forgets which targets failed once, with the arrival count's reset.
  void Reset();

 private:
  FaultOptions options_;
  std::mutex mu_;
  std::mt19937_64 rng_;
  std::unordered_set<std::string> failed_targets_;
};

}  // namespace sandbox
