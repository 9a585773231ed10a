// A client that writes each exchange it passes on to an operator's trace:
// method, URL, status, elapsed time, headers and bodies, with credentials
// masked.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/http.h"
#include "support/url.h"

namespace runtime {

using support::kMask;

// Every occurrence of a secret (empty ones are skipped) shown as the mask,
// and the text values of "auth_token" and "passphrase" members of a JSON
// text too; anything else is left as it is, also in text that is not JSON.
std::string MaskSecrets(std::string_view text, const std::vector<std::string>& secrets);

// Passes requests to `inner` and traces them on `out`. Each request's
// X-Auth-Token value and each of `secrets` never reach the trace.
std::shared_ptr<HTTPClient> NewTracingClient(std::shared_ptr<HTTPClient> inner, std::ostream& out,
                                             std::vector<std::string> secrets);

}  // namespace runtime
