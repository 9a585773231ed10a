// Answers whose texts are meant to steer the operator's terminal, every
// command that calls the service, and what a run of one against the other
// must show: a known exit status, the command's heading, the text escaped,
// and not one raw control byte or configured token on any stream. The
// in-process suite runs every pair; the end-to-end suite runs a few through
// the binary.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/testsupport/process.h"
#include "tests/testsupport/profile.h"
#include "tests/testsupport/raw_tls_server.h"

namespace testsupport::hostile {

inline constexpr const char* kId = "6ba7b810-9dad-41d1-80b4-00c04fd430c8";
inline const std::vector<std::string> kTokens = TestSecrets();

// The test profile (tests/testsupport/profile.h) for the server at `host`,
// trusting the CA in `ca_file`.
std::string ProfileYaml(const std::string& host, const std::string& ca_file);

// What would reach the terminal raw: C0 controls other than tab and line
// feed, DEL, C1 controls and bytes that are not UTF-8. Empty when clean.
std::string RawControl(std::string_view text);

// The text up to its first line feed.
std::string FirstLine(const std::string& text);

// A whole HTTP/1.1 answer, closing the connection.
std::string Raw(const std::string& status_line, const std::string& content_type, const std::string& body);

// A command that calls the service, and the status it exits with after a
// service failure.
struct ServiceCommand {
  std::vector<std::string> args;
  int failure_status;
  std::string heading;  // the first line after the configuration line
};
std::vector<ServiceCommand> ServiceCommands();

struct Answer {
  std::string name;
  std::string raw;
  std::string shown;      // a piece of what the operator sees, escaped; empty: a success answer
  std::string hidden_by;  // a command that reports this answer without that piece
};
// An OSC 52 clipboard write, C1 controls, CR, a line feed that would forge a
// line, a reason phrase with ESC and a raw 0x9b, bytes that are not UTF-8,
// and control bytes in a success answer.
std::vector<Answer> Answers();

// Nothing raw on any stream, no configured token anywhere, no forged line.
void ExpectNothingRaw(const ProcessResult& r);

// The checks on one run of `command` (with "-o json" in front when `json`)
// against `answer`. `config_line` is the "Using config file: " line;
// `requests` how many requests the server saw.
void ExpectHandled(const ProcessResult& r, const Answer& answer, const ServiceCommand& command, bool json,
                   const std::string& config_line, std::size_t requests);

// What one run against a hostile server showed, and the "Using config file: "
// line it should have printed.
struct HostileRun {
  ProcessResult result;
  std::string config_line;
};
// Runs every command that `take` accepts against every answer, in text mode
// and with "-o json", each pair against a bare TLS server of its own that
// sends the answer; `run` points a profile at the server, runs the arguments
// with the trace on and returns what the run showed. Each run must have
// traced and pass ExpectHandled.
void RunEveryPair(const std::function<bool(const ServiceCommand&)>& take,
                  const std::function<HostileRun(const std::vector<std::string>& args, const RawTlsServer& server)>& run);

}  // namespace testsupport::hostile
