/*
 * Wraps an HTTP client and writes each exchange to a stream, the request before the inner call and
 * the outcome with its elapsed time after it. The inner client's result is returned unchanged.
 * Lines and bodies are masked first and then made fit for a terminal, with JSON members masked by
 * name and known secrets by literal search. The secrets of the current exchange sit in a member
 * that the printing helpers read, so calls to one instance must not overlap.
 */
#include "runtime/trace.h"

#include <chrono>
#include <ostream>

#include "runtime/proxy.h"
#include "support/termsafe.h"
#include "support/text.h"

namespace runtime {
namespace {

constexpr std::string_view kMaskedMembers[] = {"auth_token", "passphrase"};

// The end of the JSON string that opens at `at` (one past its closing quote),
// or the end of the text when it never closes.
std::size_t StringEnd(std::string_view text, std::size_t at) {
  // A backslash takes the next character with it, so an escaped quote does not close the string.
  // For "a\"b" opening at 0, the backslash at 2 skips the quote at 3, the quote at 5 closes, and
  // the result is 6.
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

std::size_t SkipSpace(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  return at;
}

// A scan over the strings of the text, not a parse: it needs no nesting
// limit and still masks inside a body that is cut short or malformed.
std::string MaskMembers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '"') {
      out += text[i++];
      continue;
    }
    // Strings are consumed whole, so a member name that appears inside a longer string value is
    // not taken for a member.
    const std::size_t end = StringEnd(text, i);
    const std::string_view token = text.substr(i, end - i);
    out += token;
    i = end;
    bool masked = false;
    // The token still has its quotes, hence the 2: "passphrase" matches only a token of 12
    // characters.
    for (std::string_view name : kMaskedMembers)
      masked = masked || (token.size() == name.size() + 2 && token.substr(1, name.size()) == name);
    if (!masked) continue;
    const std::size_t colon = SkipSpace(text, i);
    // Without a colon the string is a value or an array element, not a member name. It is already
    // copied and i stands just past it, so the scan simply goes on.
    if (colon >= text.size() || text[colon] != ':') continue;
    const std::size_t value = SkipSpace(text, colon + 1);
    if (value >= text.size() || text[value] != '"') continue;
    // Copies the colon and the blanks around it as they came, so only the value changes.
    out += text.substr(i, value - i);
    out += '"';
    out += kMask;
    out += '"';
    // Skips the original value. One that never closes runs to the end of the text, so a body cut
    // off inside a secret shows none of it.
    i = StringEnd(text, value);
  }
  return out;
}

class TracingClient : public HTTPClient {
 public:
  TracingClient(std::shared_ptr<HTTPClient> inner, std::ostream& out, std::vector<std::string> secrets)
      : inner_(std::move(inner)), out_(out), secrets_(std::move(secrets)) {}

  support::Result<HttpResponse> Do(const HttpRequest& request) override {
    // The token this request sends is masked wherever the exchange shows it.
    exchange_secrets_ = secrets_;
    if (auto token = FindHeader(request.headers, "X-Auth-Token")) exchange_secrets_.push_back(*token);
    Line("> ", request.method + " " + request.url);
    if (const std::string proxy = inner_->ProxyFor(request); !proxy.empty()) {
      Line("* ", "via proxy " + MaskedProxy(proxy));
    }
    for (const std::string& note : inner_->TrustNotes()) Line("* ", note);
    Headers(">", request.headers);
    if (request.body) Body(">", *request.body);
    // The steady clock keeps a change of the system time out of the measured duration.
    const auto start = std::chrono::steady_clock::now();
    auto result = inner_->Do(request);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (!result.ok()) {
      Line("! ", result.err->Error() + " (" + std::to_string(ms) + " ms)");
    } else {
      const HttpResponse& r = result.value;
      // The answer came over a connection whose key matched a pin.
      if (inner_->HasPins()) Line("* ", "pin: matched");
      Line("< ", std::to_string(r.status_code) + (r.reason.empty() ? "" : " " + r.reason) + " (" +
                     std::to_string(ms) + " ms)");
      Headers("<", r.headers);
      Body("<", r.body);
    }
    out_ << std::flush;
    return result;
  }

  std::string ProxyFor(const HttpRequest& request) const override { return inner_->ProxyFor(request); }
  std::vector<std::string> TrustNotes() const override { return inner_->TrustNotes(); }
  bool HasPins() const override { return inner_->HasPins(); }

 private:
  void Line(std::string_view mark, std::string_view text) {
    // Masking has to come first: secrets are searched for literally, and one whose characters had
    // already been escaped might no longer be found.
    out_ << mark << support::TerminalSafeLine(MaskSecrets(text, exchange_secrets_)) << "\n";
  }

  void Headers(std::string_view mark, const runtime::Headers& headers) {
    for (const auto& [name, value] : headers) {
      // Replaced by header name, in any letter case, so a token in an answer is hidden even when
      // it is not among the known secrets.
      const bool credential = support::AsciiLower(name) == "x-auth-token";
      Line(std::string(mark) + " ", name + ": " + (credential ? std::string(kMask) : value));
    }
  }

  void Body(std::string_view mark, std::string_view body) {
    // The bare mark separates headers from body and is all that an empty body prints.
    out_ << mark << "\n";
    if (body.empty()) return;
    const std::string shown = support::TerminalSafe(MaskSecrets(body, exchange_secrets_));
    auto lines = support::Split(shown, '\n');
    // Only one empty piece is dropped: "a\n" shows one line, while "a\n\n" still shows its blank
    // second line.
    if (lines.back().empty()) lines.pop_back();  // the body's own last line end
    for (std::string_view line : lines) out_ << mark << " " << line << "\n";
  }

  std::shared_ptr<HTTPClient> inner_;
  std::ostream& out_;
  std::vector<std::string> secrets_;
  // Reset at the start of each Do to secrets_ plus that request's token, so tokens of earlier
  // requests do not pile up.
  std::vector<std::string> exchange_secrets_;
};

}  // namespace

std::string MaskSecrets(std::string_view text, const std::vector<std::string>& secrets) {
  std::string out = MaskMembers(text);
  for (const auto& secret : secrets) {
    // An empty string is found at every position and would fill the text with masks.
    if (secret.empty()) continue;
    // The search resumes after the inserted mask; from `at` itself, a secret that occurs within
    // the mask would be found again without end.
    for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + kMask.size()))
      out.replace(at, secret.size(), kMask);
  }
  return out;
}

std::shared_ptr<HTTPClient> NewTracingClient(std::shared_ptr<HTTPClient> inner, std::ostream& out,
                                             std::vector<std::string> secrets) {
  return std::make_shared<TracingClient>(std::move(inner), out, std::move(secrets));
}

}  // namespace runtime
