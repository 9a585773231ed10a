// The trust a profile asks for, as its keys give it: plain values that the
// command layer reads from the configuration and the transport turns into
// TLS settings. Nothing here reads a file or knows a TLS library.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "support/error.h"

namespace support {

// A trust file may hold this much.
inline constexpr std::size_t kMaxTrustFileBytes = std::size_t{1} << 20;

// Each key as the profile gives it; files as paths already resolved from the
// configuration file's folder. Unset: the key is absent.
struct TrustKeys {
  std::optional<std::string> cafile;      // PEM CA certificates, trusted instead of all others
  std::optional<std::string> clientcert;  // PEM certificate (chain) shown when the server asks
  std::optional<std::string> clientkey;   // its PEM private key, unencrypted, mode 0600
  std::optional<std::string> pin;         // "sha256//BASE64" entries separated by ';'
  std::optional<std::string> proxy;       // a proxy URL, or "direct"

  bool empty() const { return !cafile && !clientcert && !clientkey && !pin && !proxy; }
};

// Reads at most `limit` bytes of a file; tests count or fake the reads.
using FileReader = std::function<Result<std::string>(const std::string& path, std::size_t limit)>;

}  // namespace support
