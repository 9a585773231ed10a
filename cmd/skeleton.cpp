#include "cmd/skeleton.h"

#include <optional>

#include "cmd/commands.h"
#include "cmd/configuration.h"
#include "support/escape.h"
#include "support/termsafe.h"

namespace cmd {

namespace {

// The token of the command's row; a prompt that fails fails the command.
support::Result<std::optional<std::string>> ChooseToken(App& app, TokenChoice choice) {
  const Settings& s = app.settings;
  switch (choice) {
    case TokenChoice::kNone: return std::optional<std::string>();
    case TokenChoice::kAdmin: return std::optional<std::string>(s.adminToken);
    case TokenChoice::kSuperAdmin: return std::optional<std::string>(s.superAdminToken);
    case TokenChoice::kManufacturer: return std::optional<std::string>(s.mfrToken);
    case TokenChoice::kOwnOrAdmin: return std::optional<std::string>(s.authToken.empty() ? s.adminToken : s.authToken);
    case TokenChoice::kOwnOrPrompt: {
      if (!s.authToken.empty()) return std::optional<std::string>(s.authToken);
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

// With QUORCTL_DEBUG set (and not "0"), every exchange is traced with all
// configured tokens masked.
quorsvc::Service NewAppService(App& app, const std::optional<std::string>& token) {
  const Settings& s = app.settings;
  quorsvc::ServiceOptions options;
  options.dsn = s.dsnUrl;
  options.token = token;
  options.http = app.ctx.http;
  options.getenv = app.ctx.getenv;
  if (auto debug = Variable(app.ctx, kDebugVariable); debug && *debug != "0") {
    options.trace = app.ctx.trace ? app.ctx.trace : app.ctx.err;
    options.secrets = {s.adminToken, s.superAdminToken, s.mfrToken, s.authToken};
  }
  return quorsvc::NewService(options);
}

}  // namespace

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
  c->run = [&app, row = std::move(row)](Command&, const std::vector<std::string>& args) -> support::Error {
    const ArgRule& rule = row.args;
    const bool count_ok = rule.kind == ArgRule::kExactly ? args.size() == rule.count : args.size() >= rule.count;
    if (!count_ok) return support::NewError(rule.message);
    auto parsed = support::UUID::Parse(args[0]);
    if (!parsed.ok()) return support::NewError(row.uuid_failure(args[0], parsed.err));
    if (row.check) {
      if (auto err = row.check(args)) return err;
    }
    auto token = ChooseToken(app, row.token);
    if (!token.ok()) return token.err;
    Invocation inv{app, parsed.value, args, *app.ctx.out, NewAppService(app, token.value)};
    return row.run(inv);
  };
  return c;
}

std::string Safe(std::string_view text) { return support::TerminalSafeLine(text); }

void PrintAppliance(std::ostream& out, const quorsvc::Appliance& a) {
  out << "Appliance Details:\n\tID: " << a.ID.String() << "\n\tCreated: " << Safe(a.Created)
      << "\n\tStatus: " << Safe(a.Status) << "\n";
}

void PrintAcl(std::ostream& out, const quorsvc::Acl& acl) {
  out << "Appliance Details:\n\tID: " << Safe(acl.ID) << "\n\tStatus: " << Safe(acl.Status)
      << "\n\tPath: " << Safe(acl.Path) << "\n";
}

Json ApplianceJson(const quorsvc::Appliance& a, WithToken token) {
  Json j = {{"id", a.ID.String()}, {"created", a.Created}, {"status", a.Status}};
  if (token == WithToken::kYes) j["auth_token"] = a.AuthToken;
  return j;
}

Json AclJson(const quorsvc::Acl& acl) {
  return {{"id", acl.ID}, {"status", acl.Status}, {"path", acl.Path}, {"appliance_guid", acl.ApplianceID.String()}};
}

Json NetworkAclJson(const Invocation& inv, const std::vector<std::string>& blocks) {
  return {{"appliance_guid", inv.ID()}, {"cidr_blocks", blocks}};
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
        AppendJsonForTerminal(out, *it);
      }
      out += ']';
      return;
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

void Invocation::PrintJson(const Json& value) const { out << DumpJson(value) << "\n"; }

void Invocation::Fail(const quorsvc::Error& err, const std::string& heading) const {
  if (json()) {
    PrintJson({{"error", {{"status", err.Status}, {"title", err.Title}, {"detail", err.Detail}}}});
    app.service_failed = true;
    return;
  }
  out << heading << "\nError:\n\tStatus: " << err.Status << "\n\tTitle: " << Safe(err.Title)
      << "\n\tDetail: " << Safe(err.Detail) << "\n";
}

}  // namespace cmd
