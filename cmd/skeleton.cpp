#include "cmd/skeleton.h"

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

support::Error NotAvailableYet(const Invocation& inv) {
  (void)inv;
  return support::NewError("This action is not available yet.");
}

}  // namespace cmd
