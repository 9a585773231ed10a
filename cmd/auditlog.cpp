#include "cmd/commands.h"

#include <cstdint>
#include <istream>

#include "support/table.h"
#include "support/termsafe.h"

namespace cmd {

void renderEntries(support::Table& table, const std::vector<quorsvc::AuditLog>& entries) {
  // A cell may wrap at a line feed: the borders show where it belongs.
  auto cell = [](const std::string& text) { return support::TerminalSafe(text); };
  for (const auto& e : entries)
    table.Append({cell(e.ID), cell(e.Occurance), cell(e.EventID), cell(e.Name), cell(e.Details), cell(e.Description)});
  table.Render();
}

namespace {

struct AuditLogOptions {
  std::string start;
  std::string end;
};

constexpr std::int64_t kPageSize = 25;

Json EntryJson(const quorsvc::AuditLog& e) {
  return {{"id", e.ID},
          {"appliance_guid", e.ApplianceGuid.String()},
          {"occurrence", e.Occurance},
          {"event_id", e.EventID},
          {"name", e.Name},
          {"details", e.Details},
          {"description", e.Description}};
}

// JSON Lines, page after page without asking, each page written as it
// arrives: only one page is held at a time, however long the log.
support::Error ExportAuditLog(Invocation& inv, const AuditLogOptions& opts) {
  for (std::int64_t page = 1;; ++page) {
    auto result = inv.service.LookupAuditLog(inv.id, page, kPageSize, opts.start, opts.end);
    if (!result.ok()) {
      inv.Fail(*result.err, "");
      return nullptr;
    }
    for (const auto& entry : result.value.Entries) inv.PrintJson(EntryJson(entry));
    inv.out << std::flush;
    const quorsvc::Meta& meta = result.value.Pagination;
    // An empty page cannot be followed by more: a server that says otherwise
    // would keep the export asking forever.
    if (meta.CurrentPage >= meta.LastPage || result.value.Entries.empty()) return nullptr;
  }
}

// Page after page until the last one, "q" or a failure.
support::Error RunAuditLog(Invocation& inv, const AuditLogOptions& opts) {
  if (inv.json()) return ExportAuditLog(inv, opts);
  std::istream& answers = *inv.app.ctx.in;
  for (std::int64_t page = 1;; ++page) {
    auto result = inv.service.LookupAuditLog(inv.id, page, kPageSize, opts.start, opts.end);
    if (!result.ok()) {
      inv.Fail(*result.err, "");
      // The framework prints this text twice more: it holds the server's words.
      return support::NewError(Safe(result.err->Text()));
    }
    inv.out << "Audit log entries:\n\n";
    support::Table table(inv.out);
    table.SetHeader({"ID", "Occurrence", "Event", "Name", "Details", "Description"});
    renderEntries(table, result.value.Entries);
    const quorsvc::Meta& meta = result.value.Pagination;
    if (meta.CurrentPage >= meta.LastPage) return nullptr;
    inv.out << "Press enter to review the next set of results or enter 'Q' to quit.\n" << std::flush;
    std::string answer;
    if (!std::getline(answers, answer) || answers.eof())
      return support::NewError("Unable to read user input, aborting!");
    if (answer == "q" || answer == "Q") return nullptr;
  }
}

}  // namespace

std::unique_ptr<Command> NewAuditLogCommand(App& app) {
  auto opts = std::make_shared<AuditLogOptions>();
  auto c = NewServiceCommand(app, {
      .text = {
          .use = "auditlog <APPLIANCE_ID>",
          .short_help = "Retrieves a paginated set of results from the audit log.",
          .long_help = "Retrieves a paginated set of results from the audit log.\n\nArguments:\n  APPLIANCE_ID: The ID of the appliance.",
          .example = "  auditlog aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee",
      },
      .args = kOneAppliance,
      .token = TokenChoice::kAdmin,
      .run = [opts](Invocation& inv) { return RunAuditLog(inv, *opts); },
  });
  c->Flags().String(&opts->start, "start", "", "Include entries after and including this date from midnight.");
  c->Flags().String(&opts->end, "end", "", "Include entries before and including this date till midnight.");
  return c;
}

}  // namespace cmd
