// Passphrase answers and requests; the first byte picks the document.
#include "fuzz/fuzz_support.h"
#include "quorsvc/models/models.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorsvc::models;
  // The array's length is deduced and becomes the modulus: with five entries, 'a' (97) selects
  // index 2, the post request. Append with care, since a new length shifts that mapping.
  static constexpr fuzz::DocumentCheck kChecks[] = {
      fuzz::CheckDocument<AppliancesGUIDPassGetPhrasesResponse>,
      fuzz::CheckDocument<AppliancesGUIDPassPhraseGetResponse>,
      fuzz::CheckDocument<AppliancesGUIDPassPhrasesPostRequest>,
      fuzz::CheckDocument<AppliancesGUIDPassPhrasesPostResponse>,
      fuzz::CheckDocument<AppliancePassphraseLink>,
  };
  // Empty input returns 0 without running a check.
  return fuzz::CheckPickedDocument(data, size, kChecks);
}
