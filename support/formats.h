// Named text formats that document members are declared with, and the check
// behind each name. Documents look formats up by name, so a caller can hand
// their Validate methods a registry with other or extra formats.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace support {

// A version-4 UUID in the 8-4-4-4-12 form, hexadecimal digits in either case.
inline constexpr std::string_view kFormatUUIDV4 = "uuid4";
// Four dotted groups of one to three digits, optionally "/" and a prefix
// length from 0 to 32 (without leading zeros). Groups are not range-checked.
inline constexpr std::string_view kFormatCidrBlock = "cidr-block";

bool IsUUIDV4(std::string_view text);
bool IsCidrBlock(std::string_view text);

class FormatRegistry {
 public:
  using Check = std::function<bool(std::string_view)>;

  // Adds or replaces the format called name.
  FormatRegistry& Add(std::string name, Check check);
  bool Contains(std::string_view name) const;
  // True when value is of the named format; false for a name not registered.
  bool Validates(std::string_view name, std::string_view value) const;

  // The formats the documents use: kFormatUUIDV4 and kFormatCidrBlock.
  static const FormatRegistry& Default();

 private:
  std::map<std::string, Check, std::less<>> checks_;
};

}  // namespace support
