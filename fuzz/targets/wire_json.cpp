// The reader of service answers and its writer. Property: what the writer
// produces is valid UTF-8, reads back, and is written again byte for byte.
#include "fuzz/fuzz_support.h"
#include "quorsvc/models/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorsvc::models::JsonValue;
  const std::string_view text = fuzz::AsText(data, size);
  JsonValue value;
  if (quorsvc::models::ParseJson(text, value)) return 0;
  std::string first;
  quorsvc::models::AppendJson(first, value);
  FUZZ_CHECK(fuzz::FirstInvalidUtf8(first) == std::string_view::npos, first);
  JsonValue again;
  FUZZ_CHECK(!quorsvc::models::ParseJson(first, again), first);
  FUZZ_CHECK(again.kind() == value.kind(), first);
  std::string second;
  quorsvc::models::AppendJson(second, again);
  FUZZ_CHECK(second == first, first);
  return 0;
}
