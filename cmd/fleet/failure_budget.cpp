/*
 * Parses a limit on failed lines, given as a count or a percentage, and tells when a run has gone
 * past it.
 */
#include "cmd/fleet/failure_budget.h"

#include <cstdint>

#include "support/text.h"

namespace cmd {

std::optional<FailureBudget> FailureBudget::Parse(const std::string& text) {
  FailureBudget budget;
  if (text.empty()) return budget;
  const bool percent = text.back() == '%';
  const std::string digits = percent ? text.substr(0, text.size() - 1) : text;
  const auto n = support::ParseBoundedDecimal(digits, 0, percent ? 100 : INT64_MAX);
  if (!n) return std::nullopt;
  budget.kind_ = percent ? Kind::kPercent : Kind::kLines;
  budget.limit_ = *n;
  return budget;
}

bool FailureBudget::Spent(std::int64_t failed, std::int64_t finished) const {
  switch (kind_) {
    case Kind::kUnlimited: return false;
    case Kind::kLines: return failed > limit_;
    // Multiplying avoids the rounding of a division. With the floor reached, a limit of 5 and 200
    // finished, 10 failures give 1000 against 1000 and stay within; 11 give 1100 and are over.
    case Kind::kPercent: return finished >= kPercentFloor && failed * 100 > limit_ * finished;
  }
  return false;
}

}  // namespace cmd
