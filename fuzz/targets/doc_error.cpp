// The error answer every operation may get, whole or one record of it.
#include "fuzz/fuzz_support.h"
#include "quorsvc/models/models.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorsvc::models;
  static constexpr fuzz::DocumentCheck kChecks[] = {
      fuzz::CheckDocument<ErrorResponse>,
      fuzz::CheckDocument<quorsvc::models::Error>,
  };
  return fuzz::CheckPickedDocument(data, size, kChecks);
}
