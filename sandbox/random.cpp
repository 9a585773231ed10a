/*
 * Draws random bytes through OpenSSL and spells them as text, either hexadecimal or a passphrase.
 * A generator failure comes back as an error, never as a weaker string.
 */
#include "sandbox/random.h"

#include <vector>

#include <openssl/rand.h>

#include "support/text.h"

namespace sandbox {

namespace {

support::Error Fill(std::vector<unsigned char>& buf) {
  if (RAND_bytes(buf.data(), static_cast<int>(buf.size())) != 1) {
    return support::NewError("the random number generator failed");
  }
  return nullptr;
}

}  // namespace

support::Result<std::string> RandomHex(int bytes) {
  std::vector<unsigned char> buf(static_cast<std::size_t>(bytes));
  if (auto err = Fill(buf)) return err;
  std::string out;
  for (unsigned char b : buf) {
    // High half first: the byte 0xAF becomes "af".
    out += support::kHexLower[b >> 4];
    out += support::kHexLower[b & 15];
  }
  return out;
}

support::Result<std::string> RandomPassphrase() {
  // 32 symbols, so one random byte gives one symbol without bias.
  static constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyz23456789";
  static_assert(sizeof kAlphabet - 1 == 32);
  std::vector<unsigned char> buf(30);
  if (auto err = Fill(buf)) return err;
  std::string out;
  for (std::size_t i = 0; i < buf.size(); ++i) {
    // A dash goes before symbols 5, 10, 15, 20 and 25, so 30 symbols give 35 characters.
    if (i > 0 && i % 5 == 0) out += '-';
    out += kAlphabet[buf[i] & 31];
  }
  return out;
}

}  // namespace sandbox
