// The ranges of the sandbox's numeric flags, in one table. The flag reader
// parses each flag's text against its range, and Validate and Server::Start
// check options built in code against the same one, so both refuse a value
// with one text: "--NAME must be a number from MIN to MAX, received 'TEXT'".
#pragma once

#include <cstdint>
#include <string_view>

#include "support/error.h"

namespace sandbox {

struct FlagRange {
  std::string_view flag;  // without its "--"
  std::int64_t min;
  std::int64_t max;
};

inline constexpr FlagRange kPortRange{"port", 0, 65535};
inline constexpr FlagRange kFailShareRange{"fail-share", 0, 1};  // any fraction in between, too
inline constexpr FlagRange kFailStatusRange{"fail-status", 400, 599};
inline constexpr FlagRange kDelayRange{"delay", 0, 3600000};  // milliseconds
inline constexpr FlagRange kDelayJitterRange{"delay-jitter", 0, 3600000};
inline constexpr FlagRange kCloseAfterRange{"close-after", 0, 1000000};
inline constexpr FlagRange kHangUpEveryRange{"hang-up-every", 0, 1000000};
inline constexpr FlagRange kHangUpShareRange{"hang-up-share", 0, 1};  // any fraction in between, too
inline constexpr FlagRange kPreloadRange{"preload", 0, 1000000};

// The refusal of `received` (the value as given) for the flag of `range`.
support::Error OutOfRange(const FlagRange& range, std::string_view received);
// nullptr when `value` lies in `range`, else its refusal.
support::Error CheckRange(const FlagRange& range, std::int64_t value);
// The refusal of a --fail-requests value ("N" or "N-M" with 1 <= N <= M).
support::Error BadFailRequests(std::string_view received);

}  // namespace sandbox
