// Appliance identifiers: parsing the forms operators type, and the canonical text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/error.h"

namespace support {

class UUID {
 public:
  UUID() = default;

  // Accepts 32 hex digits in either case, grouped 8-4-4-4-12 with each dash
  // optional and a version digit of 1 to 5, optionally after "urn:uuid:" and
  // inside one opening and one closing bracket of any kind ({ ( [ and } ) ]).
  static Result<UUID> Parse(std::string_view text);

  // Lower-case 8-4-4-4-12 with dashes.
  std::string String() const;

  bool IsNil() const;
  friend bool operator==(const UUID&, const UUID&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace support
