#include "cmd/skeleton.h"

#include <optional>

#include "cmd/commands.h"
#include "cmd/configuration.h"
#include "cmd/fleet/fleet.h"
#include "cmd/fleet/flags.h"
#include "cmd/secrets.h"
#include "support/escape.h"
#include "support/termsafe.h"

namespace cmd {

namespace {

// The token of the command's row; a prompt that fails fails the command.
support::Result<std::optional<std::string>> ChooseToken(App& app, TokenChoice choice) {
  app.token_source = nullptr;
  const auto profile = [&app](ProfileToken which) -> support::Result<std::optional<std::string>> {
    auto token = Token(app, which);
    if (!token.ok()) return token.err;
    app.token_source = TokenSourceOf(app, which);
    return std::optional<std::string>(std::move(token.value));
  };
  switch (choice) {
    case TokenChoice::kNone: return std::optional<std::string>();
    case TokenChoice::kAdmin: return profile(ProfileToken::kAdmin);
    case TokenChoice::kSuperAdmin: return profile(ProfileToken::kSuperAdmin);
    case TokenChoice::kManufacturer: return profile(ProfileToken::kManufacturer);
    case TokenChoice::kOwnOrAdmin: {
      if (std::string own = OwnToken(app); !own.empty()) return std::optional<std::string>(own);
      return profile(ProfileToken::kAdmin);
    }
    case TokenChoice::kOwnOrPrompt: {
      if (std::string own = OwnToken(app); !own.empty()) return std::optional<std::string>(own);
      // In JSON mode the prompt and its line end go to standard error.
      Context shown = app.ctx;
      shown.out = &app.notices();
      auto typed = GetPasswd(shown, "Appliance Auth Token: ");
      // A terminal gets its line end from the reader; standard error always
      // gets one in JSON mode, so what follows there starts on its own line.
      if (app.json() && !app.ctx.stdin_is_terminal) *shown.out << "\n";
      if (!typed.ok()) return typed.err;
      return std::optional<std::string>(typed.value);
    }
  }
  return std::optional<std::string>();
}

}  // namespace

std::ostream* TraceStream(const App& app) {
  auto debug = Variable(app.ctx, kDebugVariable);
  // An unset variable or the exact value "0" turns tracing off.
  if (!debug || *debug == "0") return nullptr;
  return app.ctx.trace ? app.ctx.trace : app.ctx.err;
}

quorsvc::ServiceOptions AppServiceOptions(App& app, const std::optional<std::string>& token) {
  quorsvc::ServiceOptions options;
  options.dsn = app.settings.dsnUrl;
  options.token = token;
  options.token_source = app.token_source;
  options.http = app.ctx.http;
  options.getenv = app.ctx.getenv;
  options.trust = app.trust;
  options.timeout = app.ctx.request_timeout;
  if (std::ostream* trace = TraceStream(app)) {
    options.trace = trace;
    options.secrets = TokensToMask(app);
  }
  return options;
}

support::Result<support::UUID> CheckArguments(const ServiceCommand& row, const std::vector<std::string>& args) {
  const ArgRule& rule = row.args;
  // With kOneAppliance, no argument fails and three arguments pass, the last two being ignored.
  const bool count_ok = rule.kind == ArgRule::kExactly ? args.size() == rule.count : args.size() >= rule.count;
  if (!count_ok) return support::NewError(rule.message);
  // Reading args[0] relies on the rule demanding at least one argument; a row with a count of 0
  // would break this.
  auto parsed = support::UUID::Parse(args[0]);
  if (!parsed.ok()) return support::NewError(row.uuid_failure(args[0], parsed.err));
  if (row.check) {
    if (auto err = row.check(args)) return err;
  }
  return parsed.value;
}

std::string StandardUUIDFailure(const std::string& typed, const support::Error&) {
  return "Unable to parse appliance UUID, received '" + typed + "'";
}

std::unique_ptr<Command> NewCommand(const CommandText& text) {
  auto c = std::make_unique<Command>();
  c->use = text.use;
  c->short_help = text.short_help;
  c->long_help = text.long_help;
  c->example = text.example;
  return c;
}

std::unique_ptr<Command> NewServiceCommand(App& app, ServiceCommand row) {
  auto c = NewCommand(row.text);
  auto fleet = std::make_shared<FleetFlags>();
  AddFleetFlags(*c, *fleet);
  c->run = [&app, row = std::move(row), fleet](Command&, const std::vector<std::string>& args) -> support::Error {
    if (!fleet->from.empty()) {
      // What was typed is checked before any file is read.
      auto settings = CheckFleetRun(*fleet, args);
      if (!settings.ok()) return settings.err;
      const FleetSettings& s = settings.value;
      // Every line uses the same token: it cannot be typed once per appliance.
      // A dry run sends the admin token instead.
      if (row.token == TokenChoice::kOwnOrPrompt && !s.dry_run && OwnToken(app).empty())
        return support::NewError("--from needs --auth-token or QUORCTL_AUTH_TOKEN: the appliance token cannot be typed for each line");
      // Read once for the whole run, before any line is sent.
      if (auto err = ProfileTrust(app)) return err;
      // A dry run only looks appliances up, which takes the admin token.
      auto token = ChooseToken(app, s.dry_run ? TokenChoice::kAdmin : row.token);
      if (!token.ok()) return token.err;
      return RunFleet(app, row, s, token.value);
    }
    auto retries = SingleRunRetries(app, *fleet);
    if (!retries.ok()) return retries.err;
    auto id = CheckArguments(row, args);
    if (!id.ok()) return id.err;
    if (auto err = ProfileTrust(app)) return err;
    auto token = ChooseToken(app, row.token);
    if (!token.ok()) return token.err;
    quorsvc::ServiceOptions options = AppServiceOptions(app, token.value);
    options.retry.retries = retries.value;
    Invocation inv{app, id.value, args, *app.ctx.out, quorsvc::NewService(options)};
    support::Error err = row.run(inv);
    if (inv.failed && app.json()) app.service_failed = true;
    return err;
  };
  return c;
}

std::string EscapedLine(std::string_view text) { return support::TerminalSafeLine(text); }

void PrintAppliance(std::ostream& out, const quorsvc::Appliance& a) {
  out << "Appliance Details:\n\tID: " << a.ID.String() << "\n\tCreated: " << EscapedLine(a.Created)
      << "\n\tStatus: " << EscapedLine(a.Status) << "\n";
}

void PrintAcl(std::ostream& out, const quorsvc::Acl& acl) {
  // The ID here is text from the service and is escaped, unlike the appliance's ID, which is a
  // parsed UUID.
  out << "Appliance Details:\n\tID: " << EscapedLine(acl.ID) << "\n\tStatus: " << EscapedLine(acl.Status)
      << "\n\tPath: " << EscapedLine(acl.Path) << "\n";
}

Json ApplianceJson(const quorsvc::Appliance& a, WithToken token) {
  // Values go in unescaped, because DumpJson does the escaping when the object is printed; doing
  // it here would escape twice.
  Json j = {{"id", a.ID.String()}, {"created", a.Created}, {"status", a.Status}};
  if (token == WithToken::kYes) j["auth_token"] = a.AuthToken;
  return j;
}

Json AclJson(const quorsvc::Acl& acl) {
  return {{"id", acl.ID}, {"status", acl.Status}, {"path", acl.Path}, {"appliance_guid", acl.ApplianceID.String()}};
}

Json NetworkAclJson(const Invocation& inv, const std::vector<std::string>& blocks) {
  // The ID comes from the command's own argument, in canonical form, as the list of blocks carries
  // none.
  return {{"appliance_guid", inv.UUIDText()}, {"cidr_blocks", blocks}};
}

namespace {

// Strings under the terminal's JSON policy; numbers, booleans and null as the
// library writes them.
void AppendJsonForTerminal(std::string& out, const Json& value) {
  const auto string = [&out](const std::string& text) {
    out += '"';
    support::AppendEscaped(out, text, support::Escaping::kJsonForTerminal);
    out += '"';
  };
  switch (value.type()) {
    case Json::value_t::object:
      out += '{';
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out += ',';
        // Keys are escaped like values, because some objects may carry text that did not originate
        // here.
        string(it.key());
        out += ':';
        AppendJsonForTerminal(out, it.value());
      }
      out += '}';
      return;
    case Json::value_t::array:
      out += '[';
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out += ',';
        // Nested values recurse into the same string: {"a":[1,"x"]} is written as the key, then
        // the array, whose number goes to dump and whose string goes to the escaper.
        AppendJsonForTerminal(out, *it);
      }
      out += ']';
      return;
    // Strings must not reach the library's dump, which by default throws on invalid UTF-8.
    case Json::value_t::string: string(value.get_ref<const std::string&>()); return;
    default: out += value.dump(); return;
  }
}

}  // namespace

std::string DumpJson(const Json& value) {
  std::string out;
  AppendJsonForTerminal(out, value);
  return out;
}

Json FleetLineJson(const FleetLine& line, const char* key, Json value) {
  // Compared as a string_view, since == on two const char pointers would compare addresses.
  if (std::string_view(key) == "error") {
    // Calling an empty std::function throws, so a line without a counter reports 0 attempts. The
    // same guard protects not_retried below.
    value["attempts"] = line.attempts ? line.attempts() : 0;
    // A failure that could have been sent again says why it was not.
    if (const std::string reason = line.not_retried ? line.not_retried() : ""; !reason.empty()) {
      value["retried"] = false;
      value["reason"] = reason;
    }
  }
  // Every inner pair starts with a string, so the library builds an object with three members, not
  // an array.
  return Json{{"line", line.number}, {"args", line.args}, {key, std::move(value)}};
}

quorsvc::Error::Answer Reported(const quorsvc::Error& err) {
  // When the server's own answer was kept it is reported whole; its fields are never mixed with
  // the translated ones.
  return err.Received ? *err.Received : quorsvc::Error::Answer{err.Status, err.Title, err.Detail};
}

// In "register <APPLIANCE_ID>" the space is at index 8, giving "register". Without a space, find
// returns npos and the whole text is the name.
std::string CommandName(const ServiceCommand& row) { return row.text.use.substr(0, row.text.use.find(' ')); }

void Invocation::PrintJson(const Json& value) const {
  out << DumpJson(line ? FleetLineJson(*line, "result", value) : value) << "\n";
}

void Invocation::Fail(const quorsvc::Error& err, const std::string& heading) const {
  // Set in both modes before anything is printed. The member is mutable because commands report
  // through a const Invocation.
  failed = true;
  if (json()) {
    const quorsvc::Error::Answer shown = Reported(err);
    Json error = {{"status", shown.Status}, {"title", shown.Title}, {"detail", shown.Detail}};
    // A fleet line yields line, args and error members; a single run yields an object with error
    // alone.
    out << DumpJson(line ? FleetLineJson(*line, "error", std::move(error)) : Json{{"error", error}}) << "\n";
    return;
  }
  // Text mode shows the translated fields, where JSON mode prefers the server's own answer.
  out << heading << "\nError:\n\tStatus: " << err.Status << "\n\tTitle: " << EscapedLine(err.Title)
      << "\n\tDetail: " << EscapedLine(err.Detail) << "\n";
}

}  // namespace cmd
