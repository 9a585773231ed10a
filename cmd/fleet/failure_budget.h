// --max-failures: how many failed lines a fleet run bears before it starts no
// new line. A wrong profile, an expired token or a service in trouble fails
// every line alike; the budget turns thousands of needless requests into a
// few and a point to resume from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cmd {

class FailureBudget {
 public:
  // A percentage is judged only once this many lines have finished, so that
  // the first failure of a run does not count as 100%.
  static constexpr std::int64_t kPercentFloor = 20;

  // "" (no limit), "N" (lines) or "N%" (of the lines finished, N at most
  // 100); nullopt for anything else.
  static std::optional<FailureBudget> Parse(const std::string& text);

  // Whether `failed` of `finished` lines spend it: more than N failed, or more
  // than N% of at least kPercentFloor finished. A limit of 0 lines is spent by
  // the first failure.
  bool Spent(std::int64_t failed, std::int64_t finished) const;

 private:
  enum class Kind { kUnlimited, kLines, kPercent };
  Kind kind_ = Kind::kUnlimited;
  std::int64_t limit_ = 0;
};

}  // namespace cmd
