// --dry-run: what each line of a fleet run would meet, found with a read-only
// lookup of its appliance, so that the operator sees the run's failures before
// any request that changes state is sent.
#pragma once

#include <cstdint>
#include <string>

#include "cmd/skeleton.h"

namespace cmd {

// Looks the line's appliance up through `inv.service` (a GET) and prints one
// text line or one JSON object; `inv.failed` is set when the line would fail.
// An appliance that is not found would fail every command but `register`, for
// which an appliance that exists is the failure.
void DryRunLine(Invocation& inv, const std::string& command);

// A line that fails its checks, in text mode: "line 5: would fail: invalid line: ...".
std::string DryRunInvalidLine(std::int64_t number, const std::string& why);

// "quorctl: dry run: 1204 lines checked, 1202 would be sent, 2 would fail"
std::string DryRunSummary(std::int64_t checked, std::int64_t failed);

}  // namespace cmd
