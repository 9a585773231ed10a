/*
 * Words the refusals of flag values, so that callers share one text for the same mistake.
 */
#include "sandbox/ranges.h"

#include <string>

namespace sandbox {

support::Error OutOfRange(const FlagRange& range, std::string_view received) {
  return support::NewError("--" + std::string(range.flag) + " must be a number from " + std::to_string(range.min) +
                           " to " + std::to_string(range.max) + ", received '" + std::string(received) + "'");
}

support::Error CheckRange(const FlagRange& range, std::int64_t value) {
  // Both ends are allowed: for kPortRange 65535 passes and 65536 is refused, with the number
  // turned back into text for the message.
  if (value >= range.min && value <= range.max) return nullptr;
  return OutOfRange(range, std::to_string(value));
}

support::Error BadFailRequests(std::string_view received) {
  return support::NewError("--fail-requests must be N or N-M with 1 <= N <= M, received '" + std::string(received) +
                           "'");
}

}  // namespace sandbox
