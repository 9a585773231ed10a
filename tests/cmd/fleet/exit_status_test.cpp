// How a fleet run's outcome becomes its exit status, decided in one place.
#include <gtest/gtest.h>

#include <string>

#include "cmd/fleet/writer.h"

namespace {

using cmd::RunOutcome;
using cmd::StopReason;

TEST(FleetExitStatus, EachOutcomeHasItsStatus) {
  // Fields a row does not name keep their defaults, so {} is a run with nothing failed and nothing
  // stopped. An interrupt outranks failed lines: two failures and an interrupt give 130, not 1.
  // 130 follows the shell convention of 128 plus the signal number, 2 for SIGINT.
  const struct {
    const char* name;
    RunOutcome outcome;
    int status;
  } rows[] = {
      {"every line done", {}, 0},
      {"declined at the question", {.declined = true}, 1},
      {"a line failed", {.failed_lines = 1}, 1},
      {"the input broke", {.input_failed = true}, 1},
      {"--failed could not be written", {.failed_file = true}, 1},
      {"the budget stopped it", {.failed_lines = 3, .stopped = StopReason::kFailureBudget}, 1},
      {"standard output failed", {.stopped = StopReason::kOutputFailed}, 1},
      {"interrupted", {.stopped = StopReason::kInterrupted}, 130},
      {"interrupted after failed lines", {.failed_lines = 2, .stopped = StopReason::kInterrupted}, 130},
  };
  for (const auto& row : rows) {
    // EXPECT lets the remaining rows run after a mismatch.
    EXPECT_EQ(cmd::FleetExitStatus(row.outcome), row.status) << row.name;
  }
}

}  // namespace
