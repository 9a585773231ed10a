// ACL and IP whitelist answers and requests; the first byte picks the document.
#include "fuzz/fuzz_support.h"
#include "quorsvc/models/models.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorsvc::models;
  // Position matters: the first byte modulo 7 is the index, so byte 9 picks entry 2, the IP put
  // request. Inserting or reordering entries makes saved inputs exercise a different document.
  static constexpr fuzz::DocumentCheck kChecks[] = {
      fuzz::CheckDocument<AppliancesGUIDACLGetResponse>,   fuzz::CheckDocument<AppliancesGUIDACLIPGetResponse>,
      fuzz::CheckDocument<AppliancesGUIDACLIPPutRequest>,  fuzz::CheckDocument<AppliancesGUIDACLIPPutResponse>,
      fuzz::CheckDocument<AppliancesGUIDACLPatchRequest>,  fuzz::CheckDocument<AppliancesGUIDACLPatchResponse>,
      fuzz::CheckDocument<NetworkACLModel>,
  };
  // A one-byte input checks an empty document.
  return fuzz::CheckPickedDocument(data, size, kChecks);
}
