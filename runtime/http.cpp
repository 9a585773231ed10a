/*
 * Stateless helpers around an HTTP exchange. They look up and check header fields, read trust
 * paths through a caller-supplied reader and label a request for error texts. Header checks stop
 * at the first bad byte; a null error means valid.
 */
#include "runtime/http.h"

#include "support/text.h"

namespace runtime {

namespace {

bool IsTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  // Setting bit 0x20 folds 'A' (0x41) to 'a' (0x61), while '[' (0x5b) becomes 0x7b, past 'z'.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> FindHeader(const Headers& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (support::EqualIgnoringAsciiCase(key, name)) return value;
  }
  return std::nullopt;
}

support::Error ValidateHeader(std::string_view name, std::string_view value) {
  if (name.empty()) return support::NewError("invalid header name \"\"");
  for (unsigned char c : name) {
    if (!IsTokenChar(c)) return support::NewError("invalid header name \"" + std::string(name) + "\"");
  }
  // Unsigned, so that bytes from 0x80 up pass instead of comparing as negative.
  for (unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) {
      return support::NewError("invalid value for header " + std::string(name));
    }
  }
  return nullptr;
}

TrustOptions TrustFromEnvironment(
    const std::function<std::optional<std::string>(const std::string&)>& getenv) {
  TrustOptions trust;
  // An empty variable leaves the field empty, the same as unset.
  if (auto file = getenv("SSL_CERT_FILE")) trust.ca_file = *file;
  if (auto dir = getenv("SSL_CERT_DIR")) trust.ca_dir = *dir;
  return trust;
}


std::string Where(const HttpRequest& request) {
  // Without a '?', find gives npos and substr keeps the whole URL.
  return request.method + " " + request.url.substr(0, request.url.find('?'));
}

}  // namespace runtime
