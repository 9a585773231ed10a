// Small text helpers the whole tool shares: ASCII case, trimming, joining,
// digits and bounded decimal counts. Bytes outside ASCII pass through unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace support {

inline constexpr char kHexLower[] = "0123456789abcdef";
inline constexpr char kHexUpper[] = "0123456789ABCDEF";

// ASCII digits only, whatever the locale.
bool IsDigit(char c);
bool IsHexDigit(char c);
// C0 controls and DEL.
bool IsControl(char c);

// A whole number from `low` to `high`, written in ASCII decimal digits only: no
// sign, no blanks, leading zeros allowed. Out of range or too large for 64
// bits: nothing.
std::optional<std::int64_t> ParseBoundedDecimal(std::string_view text, std::int64_t low, std::int64_t high);

// Only A-Z and a-z change.
std::string AsciiLower(std::string_view text);
// Equal but for the case of A-Z, byte for byte otherwise; allocates nothing.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string AsciiUpper(std::string_view text);

// Without the blanks, tabs, line ends, vertical tabs and form feeds at its ends.
std::string_view StripWhitespace(std::string_view text);
std::string_view StripTrailingWhitespace(std::string_view text);

std::string Join(const std::vector<std::string>& items, std::string_view separator);
// The pieces between separators, empty ones included: "a;;b;" is a, "", b, "".
std::vector<std::string_view> Split(std::string_view text, char separator);

// The JSON library's message without its "[json.exception.parse_error.101] " tag.
std::string_view WithoutJsonErrorTag(std::string_view what);

}  // namespace support
