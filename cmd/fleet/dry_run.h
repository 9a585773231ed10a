// --dry-run: what each line of a fleet run would meet, found with a read-only
// lookup of its appliance, so that the operator sees the run's failures before
// any request that changes state is sent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cmd/fleet/runner.h"
#include "cmd/skeleton.h"

namespace cmd {

// The runner of a dry run: each line checked as the real runner checks it,
// then its appliance looked up over the real runner's connections, retries,
// pace and trust, with the lookup in place of the command's own work.
class DryRunLineRunner : public LineRunner {
 public:
  // `token` is the one the lookups send: the admin token.
  DryRunLineRunner(App& app, const ServiceCommand& row, const std::optional<std::string>& token, int workers,
                   int retries, double rate, std::shared_ptr<support::Stop> stop, SharedStderr& err);

  LineResult Run(int worker, const InputLine& line, LineGate& gate) override;
  std::int64_t Retries() const override { return lookups_.Retries(); }

 private:
  App& app_;
  const ServiceCommand& row_;
  const ServiceCommand lookup_row_;  // `row_` with the lookup as its work
  ServiceLineRunner lookups_;
};

// Looks the line's appliance up through `inv.service` (a GET) and prints one
// text line or one JSON object; `inv.failed` is set when the line would fail.
// An appliance that is not found would fail every command but one whose
// request (`sends`) creates it, for which an appliance that exists is the
// failure.
void DryRunLine(Invocation& inv, const std::string& command, quorsvc::Request sends);

}  // namespace cmd
