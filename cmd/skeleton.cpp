#include "cmd/skeleton.h"

#include "quorsvc/client/appliance_client.h"
#include "quorsvc/client/operations/operations_client.h"
#include "runtime/client.h"
#include "runtime/http.h"
#include "runtime/transport.h"
#include "support/formats.h"
#include "support/termsafe.h"

namespace cmd {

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

std::unique_ptr<Command> NewServiceCommand(App& app, const CommandText& text, ArgRule rule, Body body,
                                           UUIDFailure uuid_failure) {
  auto c = NewCommand(text);
  c->run = [&app, rule, body = std::move(body), uuid_failure = std::move(uuid_failure)](
               Command&, const std::vector<std::string>& args) -> support::Error {
    const bool count_ok = rule.kind == ArgRule::kExactly ? args.size() == rule.count : args.size() >= rule.count;
    if (!count_ok) return support::NewError(rule.message);
    auto parsed = support::UUID::Parse(args[0]);
    if (!parsed.ok()) return support::NewError(uuid_failure(args[0], parsed.err));
    Invocation inv{app, parsed.value, args, *app.ctx.out};
    return body(inv);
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

quorsvc::Service Invocation::NewService(const std::optional<std::string>& token) const {
  std::shared_ptr<runtime::HTTPClient> http = app.ctx.http;
  if (!http) http = runtime::NewCurlClient(runtime::TrustFromEnvironment(app.ctx.getenv));
  auto transport = quorsvc::NewTransport(app.settings.dsnUrl, std::move(http));
  auto facade = quorsvc::client::New(transport, &support::FormatRegistry::Default());
  std::shared_ptr<const runtime::AuthInfoWriter> writer;
  if (token) writer = runtime::APIKeyAuth("X-Auth-Token", "header", *token);
  return quorsvc::Service(std::move(facade), std::move(writer));
}

void Invocation::PrintFailure(const quorsvc::Error& err, const std::string& heading) const {
  out << heading << "\nError:\n\tStatus: " << err.Status << "\n\tTitle: " << Safe(err.Title)
      << "\n\tDetail: " << Safe(err.Detail) << "\n";
}

}  // namespace cmd
