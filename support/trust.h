// The trust a profile asks for, as its keys give it: plain values that the
// command layer reads from the configuration and the transport turns into
// TLS settings. Nothing here reads a file or knows a TLS library.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/error.h"

namespace support {

// A trust file may hold this much.
inline constexpr std::size_t kMaxTrustFileBytes = std::size_t{1} << 20;

// Each key as the profile gives it; files as paths already resolved from the
// configuration file's folder. Unset: the key is absent.
struct TrustKeys {
  std::optional<std::string> cafile{};      // PEM CA certificates, trusted instead of all others
  std::optional<std::string> clientcert{};  // PEM certificate (chain) shown when the server asks
  std::optional<std::string> clientkey{};   // its PEM private key, unencrypted, mode 0600
  std::optional<std::string> pin{};         // "sha256//BASE64" entries separated by ';'
  std::optional<std::string> proxy{};       // a proxy URL, or "direct"

  bool empty() const { return !cafile && !clientcert && !clientkey && !pin && !proxy; }
};

// What a trust key holds, which says how it is read and how it is checked
// (runtime::LoadProfileTrust).
enum class TrustKind {
  kPath,      // a PEM file; a relative path is meant from the configuration's folder
  kPinList,   // "sha256//BASE64" entries separated by ';'
  kProxyURL,  // an http:// or https:// proxy URL, or "direct"
};

struct TrustKeyRow {
  std::string_view name;  // the configuration key, any case
  TrustKind kind;
  std::optional<std::string> TrustKeys::*member;
};

// The trust keys, one row each: the configuration reader reads them, the
// sandbox's profile writer writes them, the loader checks each by its kind.
// A new key is a row here, a member of TrustKeys and its use in the loader.
inline constexpr TrustKeyRow kTrustKeys[] = {
    {"cafile", TrustKind::kPath, &TrustKeys::cafile},
    {"clientcert", TrustKind::kPath, &TrustKeys::clientcert},
    {"clientkey", TrustKind::kPath, &TrustKeys::clientkey},
    {"pin", TrustKind::kPinList, &TrustKeys::pin},
    {"proxy", TrustKind::kProxyURL, &TrustKeys::proxy},
};

// Reads at most `limit` bytes of a file; tests count or fake the reads.
using FileReader = std::function<Result<std::string>(const std::string& path, std::size_t limit)>;

}  // namespace support
