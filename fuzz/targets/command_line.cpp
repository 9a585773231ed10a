// The whole tool in-process: a command line and standard input from the
// input, and one canned HTTP answer, also from the input, for every request.
//
// Input: <command byte> <arg> \0 <arg> \0 \0 <stdin> \0 <answer>
//   answer: "NNN reason\n" then "Name: value\n" lines, an empty line, the body;
//           or "!text": the transport fails with that text.
//
// Every run traces its exchanges (QUORCTL_DEBUG) to a stream of its own.
//
// Properties:
// - no configured secret (token, DSN password) reaches stdout, stderr or the trace;
// - with plain ASCII arguments, no stream holds anything that steers a
//   terminal (see TerminalHazard), whatever the server sent;
// - line feeds the server put in its texts start no line of their own: the
//   same run with those line feeds turned into tabs prints as many lines
//   (the audit-log table, whose cells may span lines, is left out).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cmd/root.h"
#include "fuzz/fuzz_support.h"
#include "runtime/http.h"
#include "sandbox/profile.h"
#include "tests/testsupport/in_memory_run.h"

namespace {

constexpr const char* kCommands[] = {
    "register",   "deregister", "lookup",           "enable",           "disable",  "resetauth",
    "passphrases", "passphrase", "genpassphrase",   "lookupacl",        "enableacl", "disableacl",
    "lookupnetworkacl", "updatenetworkacl", "auditlog", "version", "help",
};
constexpr std::size_t kAuditLog = 14;

// Enough for a few audit-log pages; later requests fail, so a run stays short.
constexpr int kMaxRequests = 5;

// Each starts with a letter no escape sequence ends with: "\xff" followed by
// the server's "z-admin..." must not read as a leaked "fz-admin...".
constexpr const char* kSecrets[] = {
    "Kz-admin-Q7xK2", "Kz-superadmin-W4mP9", "Kz-mfr-H3vB8", "Kz-dsnpass-Z5tR1",
};

// Profiles a run can pick with --environment: the usual one, one whose DSN
// carries a password, and one whose DSN with a password does not parse.
std::string Config() {
  const sandbox::Tokens tokens{kSecrets[0], kSecrets[1], kSecrets[2]};
  return sandbox::ProfileEntry("development", "https://example.invalid/base", tokens) +
         sandbox::ProfileEntry("userinfo", std::string("https://operator:") + kSecrets[3] + "@example.invalid/base",
                               tokens) +
         sandbox::ProfileEntry("badport", std::string("https://operator:") + kSecrets[3] + "@example.invalid:80x/base",
                               tokens);
}

struct Answer {
  bool transport_failure = false;
  std::string failure_text;
  runtime::HttpResponse response;
};

Answer ParseAnswer(std::string_view text) {
  Answer a;
  if (text.starts_with('!')) {
    a.transport_failure = true;
    text.remove_prefix(1);
    a.failure_text = std::string(text.substr(0, text.find('\n')));
    return a;
  }
  auto next_line = [&text]() {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == text.npos ? std::string_view{} : text.substr(end + 1);
    return line;
  };
  std::string_view status = next_line();
  int code = 0;
  std::size_t digits = 0;
  while (digits < 3 && digits < status.size() && status[digits] >= '0' && status[digits] <= '9')
    code = code * 10 + (status[digits++] - '0');
  a.response.status_code = digits == 0 ? 200 : code;
  status.remove_prefix(digits);
  if (status.starts_with(' ')) status.remove_prefix(1);
  a.response.reason = std::string(status);
  for (std::string_view line = next_line(); !line.empty(); line = next_line()) {
    const auto colon = line.find(':');
    std::string_view value = colon == line.npos ? std::string_view{} : line.substr(colon + 1);
    while (value.starts_with(' ')) value.remove_prefix(1);
    a.response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  a.response.body = std::string(text);
  return a;
}

// The body with each line feed inside a JSON string ("\n", "\u000a") made a tab.
std::string LineFeedsAsTabs(std::string body) {
  for (std::size_t i = 0; i + 1 < body.size(); ++i) {
    if (body[i] != '\\') continue;
    if (body[i + 1] == 'n') {
      body[i + 1] = 't';
    } else if (body[i + 1] == 'u' && i + 5 < body.size() && body.compare(i + 2, 3, "000") == 0 &&
               (body[i + 5] == 'a' || body[i + 5] == 'A')) {
      body[i + 5] = '9';
    }
    ++i;  // the escaped character is not an escape itself
  }
  return body;
}

class CannedClient : public runtime::HTTPClient {
 public:
  explicit CannedClient(const Answer& answer) : answer_(answer) {}
  support::Result<runtime::HttpResponse> Do(const runtime::HttpRequest&) override {
    if (++requests_ > kMaxRequests) return support::NewError("fuzz: request limit reached");
    if (answer_.transport_failure) return support::NewError(answer_.failure_text);
    return answer_.response;
  }

 private:
  const Answer& answer_;
  int requests_ = 0;
};

// The home directory holding the configuration, made on first use and
// removed at exit (plain buffers: they outlive every static destructor).
char g_home[] = "/tmp/quorctl-fuzz-XXXXXX";
char g_config[sizeof g_home + 16];

const char* Home() {
  static const bool made = [] {
    if (!::mkdtemp(g_home)) fuzz::Fail("mkdtemp");
    std::snprintf(g_config, sizeof g_config, "%s/.quorctl.yaml", g_home);
    std::FILE* f = std::fopen(g_config, "w");
    if (!f || std::fputs(Config().c_str(), f) < 0 || std::fclose(f) != 0) fuzz::Fail("writing the configuration");
    std::atexit([] {
      std::remove(g_config);
      std::remove(g_home);
    });
    return true;
  }();
  (void)made;
  return g_home;
}

struct Outcome {
  std::string out, err, trace;
};

Outcome RunTool(const std::vector<std::string>& args, const std::string& input, const Answer& answer) {
  testsupport::InMemoryRun run(
      input,
      [](const std::string& name) -> std::optional<std::string> {
        if (name == "HOME") return Home();
        if (name == "QUORCTL_DEBUG") return "1";
        return std::nullopt;
      },
      Home());
  run.TraceApart();
  run.ctx.http = std::make_shared<CannedClient>(answer);
  (void)cmd::Run(run.ctx, args);
  return {run.out.str(), run.err.str(), run.trace.str()};
}

bool PlainAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

std::size_t Lines(const Outcome& o) {
  return static_cast<std::size_t>(std::count(o.out.begin(), o.out.end(), '\n') +
                                  std::count(o.err.begin(), o.err.end(), '\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view whole = fuzz::AsText(data, size);
  const std::size_t command = static_cast<std::uint8_t>(data[0] - 'a') % std::size(kCommands);
  std::string_view rest = whole.substr(1);
  auto field = [&rest]() {
    const auto end = rest.find('\0');
    std::string_view f = rest.substr(0, end);
    rest = end == rest.npos ? std::string_view{} : rest.substr(end + 1);
    return f;
  };

  std::vector<std::string> args{kCommands[command]};
  bool plain = true;
  for (std::string_view arg = field(); !arg.empty(); arg = field()) {
    // Another file as configuration would read whatever the machine holds.
    if (arg.starts_with("--config")) return 0;
    plain = plain && PlainAscii(arg);
    args.emplace_back(arg);
  }
  const std::string input(field());
  const Answer answer = ParseAnswer(rest);

  const Outcome outcome = RunTool(args, input, answer);
  if (std::getenv("QUORCTL_FUZZ_SHOW"))  // for writing reproducers: what the run printed
    for (const auto& [name, text] : {std::pair{"stdout", &outcome.out}, {"stderr", &outcome.err}, {"trace", &outcome.trace}}) {
      std::fprintf(stderr, "--- %s\n", name);
      std::fwrite(text->data(), 1, text->size(), stderr);
    }
  for (const char* secret : kSecrets) {
    if (whole.find(secret) != whole.npos) continue;  // sent or typed by the input itself
    FUZZ_CHECK(outcome.out.find(secret) == std::string::npos, outcome.out);
    FUZZ_CHECK(outcome.err.find(secret) == std::string::npos, outcome.err);
    FUZZ_CHECK(outcome.trace.find(secret) == std::string::npos, outcome.trace);
  }
  if (!plain) return 0;
  FUZZ_CHECK(fuzz::TerminalHazard(outcome.out).empty(), fuzz::TerminalHazard(outcome.out) + ": " + outcome.out);
  FUZZ_CHECK(fuzz::TerminalHazard(outcome.err).empty(), fuzz::TerminalHazard(outcome.err) + ": " + outcome.err);
  FUZZ_CHECK(fuzz::TerminalHazard(outcome.trace).empty(),
             fuzz::TerminalHazard(outcome.trace) + ": " + outcome.trace);

  if (command == kAuditLog || answer.transport_failure) return 0;
  Answer tabs = answer;
  tabs.response.body = LineFeedsAsTabs(answer.response.body);
  if (tabs.response.body == answer.response.body) return 0;
  const Outcome with_tabs = RunTool(args, input, tabs);
  FUZZ_CHECK(Lines(with_tabs) == Lines(outcome), "with line feeds:\n" + outcome.out + "\nwith tabs:\n" + with_tabs.out);
  return 0;
}
