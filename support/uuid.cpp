#include "support/uuid.h"

#include "support/text.h"

namespace support {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsOpening(char c) { return c == '{' || c == '(' || c == '['; }
bool IsClosing(char c) { return c == '}' || c == ')' || c == ']'; }

}  // namespace

Result<UUID> UUID::Parse(std::string_view text) {
  const Error invalid = NewError("invalid UUID format");
  std::string_view s = text;
  constexpr std::string_view kUrn = "urn:uuid:";
  if (s.substr(0, kUrn.size()) == kUrn) s.remove_prefix(kUrn.size());
  if (!s.empty() && IsOpening(s.front())) s.remove_prefix(1);
  if (!s.empty() && IsClosing(s.back())) s.remove_suffix(1);

  // Group lengths in hex digits; a dash may follow each of the first four.
  static constexpr int kGroups[] = {8, 4, 4, 4, 12};
  UUID id;
  std::size_t pos = 0;
  int digit = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0 && pos < s.size() && s[pos] == '-') ++pos;
    for (int i = 0; i < kGroups[g]; ++i, ++pos, ++digit) {
      if (pos >= s.size()) return invalid;
      const int v = HexValue(s[pos]);
      if (v < 0) return invalid;
      if (digit == 12 && (v < 1 || v > 5)) return invalid;  // version digit
      id.bytes_[digit / 2] = static_cast<std::uint8_t>(id.bytes_[digit / 2] | (digit % 2 ? v : v << 4));
    }
  }
  if (pos != s.size()) return invalid;
  return id;
}

std::string UUID::String() const {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHexLower[bytes_[i] >> 4]);
    out.push_back(kHexLower[bytes_[i] & 0xf]);
  }
  return out;
}

bool UUID::IsNil() const {
  for (auto b : bytes_)
    if (b != 0) return false;
  return true;
}

}  // namespace support
