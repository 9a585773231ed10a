// Appliance answers and requests; the first byte picks the document.
#include "fuzz/fuzz_support.h"
#include "quorsvc/models/models.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorsvc::models;
  // With eight entries the low three bits of the first byte choose: 'a' (97) gives 97 % 8 = 1,
  // AppliancesGetResponse. A ninth entry would remap existing corpus files.
  static constexpr fuzz::DocumentCheck kChecks[] = {
      fuzz::CheckDocument<AppliancesGetGUIDResponse>,   fuzz::CheckDocument<AppliancesGetResponse>,
      fuzz::CheckDocument<AppliancesPostResponse>,      fuzz::CheckDocument<AppliancesPatchGUIDResponse>,
      fuzz::CheckDocument<AppliancesGUIDAuthtokenPostResponse>, fuzz::CheckDocument<AppliancesPostRequest>,
      fuzz::CheckDocument<AppliancesPatchGUIDRequest>,  fuzz::CheckDocument<AppliancesModel>,
  };
  // The selector byte is stripped, so the decoder sees only what follows it.
  return fuzz::CheckPickedDocument(data, size, kChecks);
}
