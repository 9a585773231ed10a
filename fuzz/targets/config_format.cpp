// One configuration format reader, named by QUORCTL_FUZZ_FORMAT (a file
// extension: json, toml, yaml, properties, hcl), fed a whole file's text.
// Property: the tree holds only lowered keys, as every lookup assumes.
#include "fuzz/fuzz_support.h"
#include "support/text.h"
#include "support/config.h"

namespace {

void CheckKeys(const support::config::Value& value, std::string_view input) {
  for (const auto& [key, child] : value.entries) {
    FUZZ_CHECK(key == support::AsciiLower(key), input);
    if (child.is_map) CheckKeys(child, input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  auto tree = support::config::Parse(QUORCTL_FUZZ_FORMAT, text);
  if (!tree.ok()) return 0;
  FUZZ_CHECK(tree.value.is_map, text);
  CheckKeys(tree.value, text);
  return 0;
}
