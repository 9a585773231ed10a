// Appliance identifiers as operators type them. Property: an accepted text
// has one canonical form, which parses back to the same identifier.
#include "fuzz/fuzz_support.h"
#include "support/uuid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  auto parsed = support::UUID::Parse(text);
  if (!parsed.ok()) return 0;
  const std::string canonical = parsed.value.String();
  FUZZ_CHECK(canonical.size() == 36, text);
  for (std::size_t i = 0; i < canonical.size(); ++i) {
    const char c = canonical[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    FUZZ_CHECK(dash ? c == '-' : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')), canonical);
  }
  auto again = support::UUID::Parse(canonical);
  FUZZ_CHECK(again.ok() && again.value == parsed.value && again.value.String() == canonical, canonical);
  FUZZ_CHECK(parsed.value.IsNil() == (canonical == "00000000-0000-0000-0000-000000000000"), canonical);
  return 0;
}
