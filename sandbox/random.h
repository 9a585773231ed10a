// Secrets the sandbox hands out: API tokens and generated passphrases, drawn
// from the operating system's CSPRNG through OpenSSL.
#pragma once

#include <string>

#include "support/error.h"

namespace sandbox {

// `bytes` random bytes as lower-case hexadecimal (twice as many characters).
support::Result<std::string> RandomHex(int bytes);

// A passphrase of six groups of five characters from an alphabet without
// look-alikes (no 0, 1, l, o), joined by dashes: 150 bits of entropy.
support::Result<std::string> RandomPassphrase();

}  // namespace sandbox
