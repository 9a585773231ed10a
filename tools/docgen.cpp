// quorctl-docgen OUTPUT_DIR TEMPLATE_DIR: writes the manual pages of quorctl
// and quorctl-sandbox and the bash, zsh and fish completion scripts of
// quorctl, all read from the command trees the programs run, so that help,
// manual and completion cannot drift apart. The scripts are filled in from
// their templates in TEMPLATE_DIR (tools/completion), which the shells' own
// checkers can read. Run by the build; not installed.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cmd/app.h"
#include "cmd/configuration.h"
#include "cmd/root.h"
#include "cmd/credentials.h"
#include "cmd/secrets.h"
#include "sandbox/command.h"
#include "support/config.h"
#include "support/text.h"
#include "support/trust.h"
#include "tools/completion.h"
#include "tools/man_page.h"

namespace {

using docgen::Bold;
using docgen::Italic;
using docgen::ManPage;
using support::cli::Command;

// The version text is a build macro that has to expand to a string literal, since it is appended
// to a std::string. Both pages pass this value to ManPage, so the sandbox page too names quorctl
// as its source.
const std::string kSource = std::string("quorctl ") + QUORCTL_VERSION;

// NAME, SYNOPSIS (one use line per runnable command) and DESCRIPTION.
void Head(ManPage& page, Command& root, const std::vector<Command*>& commands) {
  page.Section("NAME");
  // The "name - description" shape on a single line is what the man index tools (apropos, whatis)
  // parse, so keep the separator when changing this. Text escapes the line, so plain words go in
  // here.
  page.Text(root.Name() + " - " + root.short_help);
  page.Section("SYNOPSIS");
  // Works on a copy, because the root may be put in front and the caller goes on using its own
  // list. The sandbox page passes an empty list, so there the root, if runnable, gives the only
  // use line.
  std::vector<Command*> runnable = commands;
  if (root.Runnable()) runnable.insert(runnable.begin(), &root);
  std::vector<std::string> lines;
  for (Command* c : runnable) {
    const std::string path = c->CommandPath();
    // Splits the use line in two: the command path in bold, the arguments after it plain. For a
    // path "quorctl lookup" and a use line "quorctl lookup ID" the tail is " ID", with its blank
    // kept. This needs UseLine to begin with CommandPath; a use line shorter than the path would
    // make substr throw. Block takes finished roff, so the tail is escaped here, while Bold
    // escapes its own text.
    lines.push_back(Bold(path) + docgen::Roff(c->UseLine().substr(path.size())));
  }
  page.Block(lines);
  page.Section("DESCRIPTION");
  page.Text(root.long_help.empty() ? root.short_help : root.long_help);
}

// A word of an example as a shell takes it: the help shows
// "198.51.100.1/24;209.0.113.1/24" bare, which a shell would split at ";".
std::string ShellWord(std::string_view word) {
  const bool plain = std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("_./:=@%+,-~").find(c) != std::string_view::npos;
  });
  return plain ? std::string(word) : std::string("'").append(word).append("'");
}

// Every example of the tree, as a command line.
std::string Examples(const Command& root, const std::vector<Command*>& commands) {
  std::vector<std::string> lines;
  auto add = [&](const std::string& example) {
    // Lines and Words return views into the example string, which belongs to the command and
    // outlives this loop. ShellWord turns each view into a string of its own, so what is collected
    // no longer depends on the tree.
    for (std::string_view line : docgen::Lines(example)) {
      std::vector<std::string> words;
      for (std::string_view word : docgen::Words(line)) words.push_back(ShellWord(word));
      // Drops blank lines, and also guards the call to front() below, which is undefined on an
      // empty vector.
      if (words.empty()) continue;
      // Gives each line the program name unless it has it already: "lookup ID" under quorctl
      // becomes "quorctl lookup ID", while "quorctl lookup ID" stays as it is. Only the first word
      // is compared.
      if (words.front() != root.Name()) words.insert(words.begin(), root.Name());
      lines.push_back(support::Join(words, " "));
    }
  };
  add(root.example);
  for (const Command* c : commands) add(c->example);
  // The lines are joined without a line end after the last one, so a caller that appends more
  // lines has to add it first, as QuorctlPage does.
  return support::Join(lines, "\n");
}

// The extensions in the order the configuration code gives them, so the manual follows when that
// list changes. Running text joins them with ", ", the brace notation under FILES with ",".
std::string ExtensionList(const std::string& separator) { return support::Join(support::config::SearchOrder(), separator); }

// Adds the sections in the order they appear on the page. Commands, flags and examples come from
// the tree, and variable names and several limits from constants of the cmd and support code; the
// prose between them is typed here, so a change in behaviour needs a matching edit of these texts.
std::string QuorctlPage(Command& root) {
  ManPage page("quorctl", 1, kSource);
  const auto commands = root.Commands();
  Head(page, root, commands);
  // Continues the DESCRIPTION section, which Head opens last and leaves open. A new section
  // started between the two would take this paragraph with it.
  page.Text("Each run performs one command, named by its first argument. \"quorctl help COMMAND\" or "
            "\"quorctl COMMAND --help\" shows the help of a command.");

  page.Section("COMMANDS");
  for (Command* c : commands) {
    page.Subsection(c->UseLine());
    page.Text(c->long_help.empty() ? c->short_help : c->long_help);
    // Collects the flags worth listing under this command. --help is left out because OPTIONS
    // describes it once for all commands. A command left with no flags gets no "Flags:" line,
    // hence the check before that text.
    std::vector<std::shared_ptr<support::cli::Flag>> flags;
    // The hidden flags of a command are the fleet flags, documented once below.
    for (const auto& f : c->LocalFlags())
      if (f->name != "help" && !f->hidden) flags.push_back(f);
    if (flags.empty()) continue;
    page.Text("Flags:");
    page.Flags(flags);
  }

  page.Section("OPTIONS");
  page.Text("These flags apply to every command; they may stand before or after the command name. -h, --help "
            "shows the help of the command instead of running it.");
  // A copy of the list, so adding --help below does not change the flag set of the root. The help
  // flag is picked from the root's local flags by name; that it lands at the end of the list does
  // not matter, as ManPage::Flags puts the flags in name order.
  auto global = root.PersistentFlags().All();
  for (const auto& f : root.LocalFlags())
    if (f->name == "help") global.push_back(f);
  page.Flags(global);

  page.Section("FLEET RUNS");
  page.Text("Every command that takes an appliance ID runs once per line of a file with --from FILE (- reads "
            "standard input), in one process: each line holds the command's arguments separated by blanks or "
            "tabs; blank lines and lines starting with # are skipped. Each line is checked like the single "
            "command and fails alone. Results come out in input order: in text mode each line prints what the "
            "single command prints; in JSON mode each line prints {\"line\", \"args\", \"result\"} or "
            "{\"line\", \"args\", \"error\": {\"status\", \"title\", \"detail\", \"attempts\"}}. A summary "
            "(lines read, succeeded, failed, retries, elapsed time) ends on standard error; on a terminal a "
            "progress line is drawn there while the run goes on.");
  page.Text("Requests that never left are retried for every command; 429, 502, 503 and 504 answers, time-outs "
            "and lost connections only for GET, PUT and PATCH, never for POST or DELETE. Retry-After is "
            "honoured (at most 60 s), and after a 429 or 503 with Retry-After every worker waits. Nothing below "
            "these rules sends a request again: a POST or DELETE whose connection closed after it was sent fails "
            "its line, saying it may have reached the server. On SIGINT or SIGTERM no new request starts, "
            "requests under way finish (a second SIGINT aborts them), and the summary names the --skip value "
            "that resumes the run. Standard output that cannot be written (a closed pipe, a full disk) stops the "
            "run the same way, with the --skip after the last line written. genpassphrase needs --auth-token or "
            "QUORCTL_AUTH_TOKEN.");
  page.Text("deregister, resetauth, disable, enableacl, disableacl and updatenetworkacl ask once before the first "
            "request, on the controlling terminal (also when the list comes from standard input): what will "
            "happen, to how many lines, through which profile and service URL. Only the command's name typed back "
            "goes on; any other answer, the end of input or Ctrl-C ends the run before any request with exit "
            "status 1. --yes skips the question; without a terminal and without --yes the run is refused before "
            "any request (exit status 255). The other commands, and single commands, never ask.");
  page.Text("--dry-run checks every line as the run would and looks each appliance up with a read-only request "
            "(same parallelism, retries, rate and trust); nothing that changes state is sent. Each line prints "
            "what the run would meet (\"would deregister ID: registered DATE, enabled\", \"would fail: ...\"; in "
            "JSON {\"line\", \"args\", \"dry_run\": {\"appliance\": {...}}} or the error object), and the summary "
            "counts the lines that would be sent and those that would fail (exit status 1 when any would fail). "
            "For register an appliance that already exists is the failure. A dry run never asks.");
  page.Text("--max-failures N or N% stops a run once more than N lines failed, or more than N% of the lines "
            "finished (judged once 20 have finished): no new line starts, the lines under way finish and are "
            "written, and the summary names the --skip value that resumes the run (exit status 1). 0 stops at "
            "the first failure; unset, a run never stops for failures. --failed FILE writes each failed line, as "
            "it was read, to FILE (created with mode 0600, or truncated) as its result is written, so --from FILE "
            "re-runs exactly the failures; FILE may not be the --from file. A line too long to run is written "
            "there as a comment naming it.");
  page.Text("In JSON mode a line whose request could have been sent again but was not says why in its error "
            "object: \"retried\": false and a \"reason\" (\"POST is never sent twice\", \"DELETE is never sent "
            "twice\", \"no retries left\", \"the run was stopped\").");
  // Takes the hidden flags that the COMMANDS loop passed over, with lookup standing for all
  // commands that can run over a file. A hidden flag therefore has to exist on lookup to reach the
  // manual. If the tree has no lookup, the section keeps its prose and has no flag list.
  if (Command* lookup = root.FindChild("lookup")) {
    std::vector<std::shared_ptr<support::cli::Flag>> fleet;
    for (const auto& f : lookup->LocalFlags())
      if (f->hidden) fleet.push_back(f);
    page.Flags(fleet);
  }

  page.Section("OUTPUT");
  page.Text("In text mode (the default) the results are plain text on standard output, made for operators and the "
            "scripts they write around the tool. A failure answer of the service is shown as a heading and an "
            "\"Error:\" block with the service's status, title and detail. Text that the service sent is shown "
            "with control characters escaped, so an answer cannot drive the terminal.");
  page.Text("In JSON mode (-o json) standard output carries one JSON object per command; auditlog writes JSON "
            "Lines, one entry per line, and reads all pages without prompting. A failure is written as "
            "{\"error\": {\"status\", \"title\", \"detail\"}}. Lines for the operator (\"Using config file:\", "
            "prompts) go to standard error instead.");

  page.Section("CONFIGURATION");
  // The std::string around the variable name makes the + signs join text; two plain literals or
  // char pointers cannot be added that way. The later texts wrap their first constant for the same
  // reason.
  page.Text("quorctl reads one configuration file holding one profile per environment. --config FILE, or " +
            std::string(cmd::kConfigVariable) +
            " when the flag is absent, names the file; its extension picks the format. Otherwise the file is "
            "found by its base name " + cmd::kConfigName +
            ": first in $HOME, then in the working directory; in each, the extensions " + ExtensionList(", ") +
            " are tried in this order and the first file that exists is read. The tool prints "
            "\"Using config file: PATH\" before anything else.");
  page.Text("The file holds one map per environment name, each with the keys dsn (the https URL of the service), "
            "admintoken, superadmintoken and mfrtoken. --environment NAME, or " +
            std::string(cmd::kEnvironmentVariable) +
            " when the flag is absent, picks the map (default development). Keys match without regard to letter "
            "case. An environment variable named like the looked-up key in upper case overrides that key: "
            "DEVELOPMENT=... replaces the whole development entry with text, which is then no profile.");
  // The size limit is spliced in from the constant, so the number printed here follows it. The
  // rules about line ends, NUL bytes and empty files are plain prose and do not.
  page.Text("Instead of a token, a profile may name a file holding it: admintoken_file, superadmintoken_file, "
            "mfrtoken_file (a secret mounted by a container runtime, or one handed over by systemd under "
            "$CREDENTIALS_DIRECTORY, /run/credentials/UNIT). The path is taken as written, without expanding "
            "variables; a relative path is taken from the folder of the configuration file. The file "
            "is read when a command needs that token. It may hold at most " + std::to_string(cmd::kMaxTokenFileBytes) +
            " bytes; one line end at its end is dropped; a file that is missing, unreadable, too large or empty, or "
            "that holds a NUL byte or a line end inside the token, fails the command with a text naming the key "
            "and the path, never the content. A profile that gives both a token and its file is refused.");
  // The time-out is printed as a bare count next to the word "seconds", so the constant has to
  // stay a duration in seconds; in milliseconds the same sentence would show a number a thousand
  // times too large.
  page.Text("A profile may name a credential helper instead, credential_helper PATH (absolute, from the folder of "
            "the configuration file, or ~/ for HOME; never looked up in PATH), which gives the tokens the profile "
            "leaves out. It is run without a shell as PATH get, only when a command is about to send one of them, "
            "at most once a process for it (a fleet run included), again when its answer expires within a "
            "minute and once after the service answers 401 to its token, which resends that request once. It "
            "reads {\"version\":1,\"profile\":NAME,\"url\":DSN,\"tokens\":[KEY...]} (with \"reason\":\"rejected\" "
            "after a 401) and prints {\"version\":1,\"tokens\":{KEY:TOKEN...},\"expires\":RFC3339}, expires being "
            "optional; its standard error is ours, its environment ours without " +
            std::string(cmd::kAuthTokenVariable) + ". A helper or configuration file that group or others may "
            "write, or that another user owns, a helper that is not an executable regular file, one that exits "
            "other than 0, runs past credential_helper_timeout (seconds, default " +
            std::to_string(cmd::kDefaultHelperTimeout.count()) + "; it is killed with its process group), prints "
            "more than 64 KiB or another answer, leaves out a token asked for or gives one that is empty or holds "
            "a control byte fails the command before any request with a text naming credential_helper and the "
            "path, never what it printed. A token given otherwise (the command line, " +
            std::string(cmd::kAuthTokenVariable) + ", the profile's value or file) wins. " +
            "/usr/lib/quorctl/quorctl-credential-pass reads them from pass, as quorctl/PROFILE/KEY.");
  // Shifting right by 20 turns bytes into whole MiB: 1048576 gives 1, 2097152 gives 2. A fraction
  // is cut off, so 1572864 (one and a half MiB) would be shown as 1; the limit should stay a
  // multiple of a MiB for the text to be exact.
  page.Text("A profile may carry its environment's trust: cafile (a PEM file of CA certificates, trusted instead "
            "of the system's CAs, SSL_CERT_FILE and SSL_CERT_DIR for this profile's service; an https:// proxy's "
            "own certificate is still checked against the system's CAs or SSL_CERT_FILE), clientcert and clientkey "
            "(a PEM certificate chain and its private key, shown when the service asks for one; both or neither; "
            "the key must belong to the certificate, must not be encrypted and must be readable by its owner only), "
            "pin (public-key pins, sha256//BASE64, separated by ';': the connection is refused before the request "
            "unless the server's key matches one; the chain and name checks still apply) and proxy (a proxy URL, "
            "or direct, winning over the proxy variables for this profile). Relative paths are taken from the "
            "folder of the configuration file. The files are read when a command sends requests, once per run, "
            "at most " + std::to_string(support::kMaxTrustFileBytes >> 20) +
            " MiB each; a missing, unreadable, empty, oversized or non-PEM file, a key that does not match, is "
            "encrypted or may be read by others, or a malformed pin or proxy fails the command before any "
            "request with a text naming the key and the path, never the content. A server that fails the chain, "
            "name or pin check is described in the failure's detail: subject, issuer, names, validity and pin.");
  page.Text("The configured tokens are never printed. Keep the file private (chmod 600). For example, "
            ".quorctl.yaml:");
  // Literal rather than Text, because the indentation is part of the YAML: filled as a paragraph,
  // the keys would no longer sit below their environment.
  page.Literal("development:\n"
               "  dsn: https://appliances.example.com/alpha\n"
               "  admintoken: ADMIN-TOKEN\n"
               "  superadmintoken: SUPERADMIN-TOKEN\n"
               "  mfrtoken: MANUFACTURER-TOKEN");

  page.Section("ENVIRONMENT");
  // The first argument of Item is finished roff and the second plain text, so the names go through
  // Bold while the descriptions are passed unescaped.
  page.Item(Bold(cmd::kOutputVariable), "text or json: the output format when -o/--output is absent.");
  page.Item(Bold(cmd::kConfigVariable), "The configuration file when --config is absent.");
  page.Item(Bold(cmd::kEnvironmentVariable), "The environment (profile) when --environment is absent.");
  page.Item(Bold(cmd::kAuthTokenVariable),
            "The appliance's own token for genpassphrase and lookupnetworkacl when --auth-token is absent or "
            "empty. Unlike the flag, it stays out of the process's command line, which every local user can read, "
            "and out of the shell's history.");
  page.Item(Bold(cmd::kDebugVariable),
            "1: traces each HTTP exchange on standard error, with the values of tokens (from the profile, its token "
            "files, --auth-token and " + std::string(cmd::kAuthTokenVariable) +
            "), auth_token and passphrase masked.");
  // The range 0 to 10 is typed into the text, not taken from a constant, so it has to be edited
  // here if the accepted range changes.
  page.Item(Bold(cmd::kRetriesVariable),
            "0 to 10: a single command retries as a fleet run does; unset, each request is sent once.");
  page.Item(Bold("HOME"), "The first folder searched for the configuration file.");
  page.Item(Bold("SSL_CERT_FILE") + ", " + Bold("SSL_CERT_DIR"),
            "A PEM file, or a hashed folder, of the CAs to trust instead of the system's. Certificate checks "
            "cannot be switched off. The server's certificate must name the DSN's host (a DNS name or an IP "
            "address) in its subjectAltName entries; a common name is not accepted. Without either, the "
            "system's CAs are the first of /etc/ssl/certs/ca-certificates.crt, /etc/pki/tls/certs/ca-bundle.crt, "
            "/etc/ssl/ca-bundle.pem, /etc/pki/tls/cacert.pem, /etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem, "
            "/etc/ssl/cert.pem, /etc/ssl/certs and /etc/pki/tls/certs that exists; with none, a request fails "
            "before it is sent.");

  page.Section("EXIT STATUS");
  page.Item(Bold("0"), "Success; in text mode also after a command printed a failure answer of the service.");
  page.Item(Bold("1"), "A failure answer of the service in JSON mode; in a fleet run, a line that failed. Also a "
                       "fleet run whose question was not answered with the command's name, a run stopped by "
                       "--max-failures, a dry run with a line that would fail, and standard output that could "
                       "not be written.");
  page.Item(Bold("255"),
            "A usage error, a bad argument, an appliance ID that is no UUID, a configuration or profile failure; "
            "in text mode also a failure answer to register or auditlog, or an audit-log prompt left unanswered; "
            "a --from file that cannot be read, a --failed file that cannot be written or is the --from file; a "
            "fleet run that would ask without a terminal to ask on and without --yes.");
  page.Item(Bold("130"), "A fleet run interrupted by SIGINT or SIGTERM.");

  page.Section("FILES");
  // Builds a brace list for the file names: if the search order were yaml, json, the paths below
  // would end in ".{yaml,json}".
  const std::string extensions = "{" + ExtensionList(",") + "}";
  page.Item(Italic(std::string("$HOME/") + cmd::kConfigName + "." + extensions),
            "The configuration file, searched for first.");
  page.Item(Italic(std::string("./") + cmd::kConfigName + "." + extensions),
            "The configuration file in the working directory, searched for next.");

  page.Section("EXAMPLES");
  // The "\n" ends the last example of the tree; without it the first line typed here would run on
  // behind it. These lines do not pass through ShellWord, which would put the redirection sign ">"
  // in quotes.
  page.Literal(Examples(root, commands) + "\n" +
               "quorctl --environment production lookup aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
               "quorctl -o json lookup aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee\n"
               "quorctl -o json lookup --from ids.txt --parallel 8 > fleet.jsonl");

  page.Section("SEE ALSO");
  page.Text("quorctl-sandbox(1)");
  return page.str();
}

// The smaller counterpart of QuorctlPage for a program without subcommands: the empty lists limit
// SYNOPSIS and EXAMPLES to the root itself. Its local flags are passed unfiltered, so --help and
// hidden flags would be listed as well.
std::string SandboxPage(Command& root) {
  ManPage page(root.Name(), 1, kSource);
  Head(page, root, {});
  page.Section("OPTIONS");
  page.Flags(root.LocalFlags());
  page.Section("EXIT STATUS");
  page.Item(Bold("0"), "Stopped by SIGINT or SIGTERM after serving, or help was shown.");
  page.Item(Bold("1"), "It could not start: a bad flag or argument, a port in use, unreadable certificate files, "
                       "or a configuration file that it may not replace.");
  page.Section("EXAMPLES");
  page.Literal(Examples(root, {}));
  page.Section("SEE ALSO");
  page.Text("quorctl(1)");
  return page.str();
}

bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing comes before the check because the stream buffers: a full disk may show only when the
  // last bytes are flushed. A failed open also leaves the stream in a failed state, so the one
  // test below covers opening, writing and flushing.
  out.close();
  if (out) return true;
  std::cerr << "quorctl-docgen: cannot write " << path << "\n";
  return false;
}

std::optional<std::string> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "quorctl-docgen: cannot read " << path << "\n";
    return std::nullopt;
  }
  // The stream iterators copy each byte, blanks and line ends included, up to the end of the file.
  // An empty file gives an empty string, which main accepts; nullopt stands only for a file that
  // could not be opened.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Returns 2 for a wrong number of arguments, 1 when a template cannot be opened or an output
// cannot be written, and 0 once all five files are written.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: quorctl-docgen OUTPUT_DIR TEMPLATE_DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  const std::string templates = argv[2];
  const auto bash = Read(templates + "/quorctl.bash.in");
  const auto zsh = Read(templates + "/_quorctl.zsh.in");
  const auto fish = Read(templates + "/quorctl.fish.in");
  // Tested only after all three reads, so each template that is missing gets its own message in
  // one run. It also comes before the first Write, so a missing template leaves the output folder
  // untouched, and the optionals can be dereferenced below.
  if (!bash || !zsh || !fish) return 1;
  // Nothing runs: the trees are only read, so a world without streams will do.
  cmd::Context ctx;
  cmd::App app(ctx);
  auto root = cmd::NewRootCommand(app);
  sandbox::Options options;
  // The callback does no work and returns a default Error; it only fills the parameter, since this
  // program never runs the sandbox command.
  auto sandbox_root = sandbox::NewSandboxCommand(options, [](const sandbox::Options&) { return support::Error(); });

  // Flags are matched by name, without saying which command they belong to. A new flag that takes
  // a path needs a row here, or its value completes as plain text or from its choices.
  const docgen::Completion completion =
      docgen::ReadTree(*root, QUORCTL_HELPER, {{"config", docgen::Value::kFile},
                                               {"from", docgen::Value::kFile},
                                               {"failed", docgen::Value::kFile},
                                               {"environment", docgen::Value::kEnvironment}});
  // The && chain stops at the first file that fails: if quorctl.bash cannot be written, both
  // manual pages are already in place and the zsh and fish scripts are not attempted. Each text is
  // built completely before Write opens and truncates its target.
  const bool ok = Write(dir + "/quorctl.1", QuorctlPage(*root)) &&
                  Write(dir + "/quorctl-sandbox.1", SandboxPage(*sandbox_root)) &&
                  Write(dir + "/quorctl.bash", docgen::BashScript(completion, *bash)) &&
                  Write(dir + "/_quorctl", docgen::ZshScript(completion, *zsh)) &&
                  Write(dir + "/quorctl.fish", docgen::FishScript(completion, *fish));
  return ok ? 0 : 1;
}
