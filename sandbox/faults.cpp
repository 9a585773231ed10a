/*
 * Checks fault options, then decides request by request what goes wrong. The server's handler asks
 * Fail first, HangUp only if Fail returned nothing, and Delay only if the connection is not to be
 * hung up. One mutex guards the random generator and the set of failed targets, which connection
 * threads share; the options stay as constructed and are read without it.
 */
#include "sandbox/faults.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "sandbox/ranges.h"

namespace sandbox {

namespace {

// A share from 0 to 1, refused in the text the flag reader uses.
support::Error CheckShare(const FlagRange& range, double share) {
  // Written as a positive test so that NaN, which fails both comparisons, is refused too.
  if (share >= range.min && share <= range.max) return nullptr;
  std::ostringstream written;
  written << share;
  return OutOfRange(range, written.str());
}

// A count set in code may exceed what a flag can give: too large for the range is one too.
support::Error CheckCount(const FlagRange& range, std::uint64_t count) {
  // Capped before the cast: 2^64-1 would otherwise turn into -1 and be refused under that number.
  return CheckRange(range, static_cast<std::int64_t>(std::min<std::uint64_t>(count, INT64_MAX)));
}

}  // namespace

support::Error Validate(const FaultOptions& options) {
  if (auto err = CheckShare(kFailShareRange, options.fail_share)) return err;
  // Both ends are zero or neither is: 0-0 and 3-3 pass, while 0-5, 5-0 and 7-3 are refused.
  if ((options.fail_from == 0) != (options.fail_to == 0) || options.fail_from > options.fail_to) {
    return BadFailRequests(std::to_string(options.fail_from) + "-" + std::to_string(options.fail_to));
  }
  if (auto err = CheckRange(kFailStatusRange, options.fail_status)) return err;
  // A header value: visible ASCII and blanks, nothing that could end the header.
  if (!std::all_of(options.retry_after.begin(), options.retry_after.end(),
                   [](char c) { return c >= 0x20 && c < 0x7f; })) {
    return support::NewError("--retry-after must be printable text, such as 1 or an HTTP date");
  }
  if (auto err = CheckShare(kHangUpShareRange, options.hang_up_share)) return err;
  if (auto err = CheckCount(kHangUpEveryRange, options.hang_up_every)) return err;
  if (auto err = CheckRange(kDelayRange, options.delay.count())) return err;
  if (auto err = CheckRange(kDelayJitterRange, options.delay_jitter.count())) return err;
  return CheckCount(kCloseAfterRange, options.close_after);
}

Faults::Faults(FaultOptions options) : options_(std::move(options)), rng_(std::random_device{}()) {}

std::optional<Response> Faults::Fail(std::uint64_t arrival, std::string_view method, std::string_view target) {
  // Arrivals count from 1, so the default 0-0 picks none.
  bool fail = arrival >= options_.fail_from && arrival <= options_.fail_to;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The insert succeeds only for a new pair, and also uses up the pair's one failure when the
    // range had already picked this request.
    if (options_.fail_once && failed_targets_.insert(std::string(method) + " " + std::string(target)).second) {
      fail = true;
    }
    if (options_.fail_share > 0 && std::bernoulli_distribution(options_.fail_share)(rng_)) fail = true;
  }
  if (!fail) return std::nullopt;
  Response response = ErrorResponse(options_.fail_status, "The sandbox was told to fail this request.");
  if (!options_.retry_after.empty()) response.headers.emplace_back("Retry-After", options_.retry_after);
  return response;
}

bool Faults::HangUp(std::uint64_t arrival) {
  // With 3, arrivals 3, 6 and 9 hang up; testing for zero first keeps the modulo from dividing by
  // it.
  if (options_.hang_up_every > 0 && arrival % options_.hang_up_every == 0) return true;
  if (options_.hang_up_share <= 0) return false;
  std::lock_guard<std::mutex> lock(mu_);
  return std::bernoulli_distribution(options_.hang_up_share)(rng_);
}

std::chrono::microseconds Faults::Delay() {
  std::chrono::microseconds delay = options_.delay;
  if (options_.delay_jitter.count() > 0) {
    // Drawn in microseconds, both ends included: a jitter of 2 ms adds 0 to 2000.
    const auto most = std::chrono::duration_cast<std::chrono::microseconds>(options_.delay_jitter).count();
    std::lock_guard<std::mutex> lock(mu_);
    delay += std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, most)(rng_));
  }
  return delay;
}

void Faults::Reset() {
  std::lock_guard<std::mutex> lock(mu_);
  // The random generator is not reseeded, so its sequence carries on.
  failed_targets_.clear();
}

}  // namespace sandbox
