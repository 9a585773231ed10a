/*
 * Checks texts by walking their characters, and maps format names to such checks. A lookup that
 * finds no usable check counts as a failed validation, not as an error. The default registry is
 * built on first use and shared read-only from then on.
 */
#include "support/formats.h"

#include <utility>

#include "support/text.h"

namespace support {
namespace {


// Consumes one to three digits at text[i]; false when there is none.
bool DigitGroup(std::string_view text, std::size_t& i) {
  // Stopping after three digits is enough to refuse "1234.0.0.0": the fourth digit is left at i,
  // where the caller expects a dot.
  std::size_t start = i;
  while (i < text.size() && i - start < 3 && IsDigit(text[i])) ++i;
  return i > start;
}

}  // namespace

// Hand-written rather than a regular expression: the texts come from the
// network and a backtracking matcher recurses per character.
bool IsUUIDV4(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!IsHexDigit(c)) {
      return false;
    }
  }
  // Hex digits 8 to b are those whose top two bits are 10, the mark of the standard UUID variant.
  const char variant = text[19];
  return text[14] == '4' && (variant == '8' || variant == '9' || variant == 'a' || variant == 'A' ||
                             variant == 'b' || variant == 'B');
}

bool IsCidrBlock(std::string_view text) {
  std::size_t i = 0;
  for (int group = 0; group < 4; ++group) {
    if (group > 0) {
      if (i >= text.size() || text[i] != '.') return false;
      ++i;
    }
    if (!DigitGroup(text, i)) return false;
  }
  if (i == text.size()) return true;
  if (text[i] != '/') return false;
  std::string_view prefix = text.substr(i + 1);
  if (prefix.size() == 1) return IsDigit(prefix[0]);
  if (prefix.size() != 2 || !IsDigit(prefix[1])) return false;
  return prefix[0] == '1' || prefix[0] == '2' || (prefix[0] == '3' && prefix[1] <= '2');
}

FormatRegistry& FormatRegistry::Add(std::string name, Check check) {
  checks_[std::move(name)] = std::move(check);
  return *this;
}

bool FormatRegistry::Contains(std::string_view name) const { return checks_.find(name) != checks_.end(); }

bool FormatRegistry::Validates(std::string_view name, std::string_view value) const {
  auto it = checks_.find(name);
  // Calling an empty std::function would throw, so a name registered with one validates nothing,
  // although Contains reports it.
  return it != checks_.end() && it->second && it->second(value);
}

const FormatRegistry& FormatRegistry::Default() {
  static const FormatRegistry registry = [] {
    FormatRegistry r;
    r.Add(std::string(kFormatUUIDV4), IsUUIDV4);
    r.Add(std::string(kFormatCidrBlock), IsCidrBlock);
    return r;
  }();
  return registry;
}

}  // namespace support
