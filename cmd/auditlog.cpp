#include "cmd/commands.h"

#include <cstdint>
#include <istream>
#include <optional>

#include "support/table.h"
#include "support/termsafe.h"

namespace cmd {
namespace {

// The rows of one page, rendered (renderEntries: a fixed name, keep it).
void renderEntries(support::Table& table, const std::vector<quorsvc::AuditLog>& entries) {
  // A cell may wrap at a line feed: the borders show where it belongs.
  auto cell = [](const std::string& text) { return support::TerminalSafe(text); };
  for (const auto& e : entries)
    table.Append({cell(e.ID), cell(e.Occurance), cell(e.EventID), cell(e.Name), cell(e.Details), cell(e.Description)});
  table.Render();
}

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

// A service failure on a page: in text mode the command's error as well, its
// text printed again by the framework, so it holds the server's words escaped.
support::Error PageFailed(Invocation& inv, const quorsvc::Error& err) {
  inv.Fail(err, "");
  if (inv.json()) return nullptr;
  return support::NewError(EscapedLine(err.Text()));
}

// Why the pages would never end, or nullopt while they may.
std::optional<quorsvc::Error> Unending(const quorsvc::Meta& meta, std::int64_t previous_page, int empty_in_a_row) {
  const std::string title = "Audit log without end";
  if (meta.CurrentPage <= previous_page) {
    return quorsvc::Error{title,
                          "The service answered page " + std::to_string(meta.CurrentPage) + " after page " +
                              std::to_string(previous_page) + "; the audit log stops here.",
                          0};
  }
  if (empty_in_a_row > kMaxEmptyAuditPagesInARow) {
    return quorsvc::Error{title,
                          std::to_string(empty_in_a_row) + " pages in a row held no entries, page " +
                              std::to_string(meta.CurrentPage) + " of " + std::to_string(meta.LastPage) +
                              "; the audit log stops here.",
                          0};
  }
  return std::nullopt;
}

// Every page without asking (the JSON export, fleet runs): the next page
// while the current one is not the last, empty pages included, each written
// as it arrives so that only one page is held at a time. A server whose pages
// never end stops it with a failure, never a silent success.
template <class OnPage>
support::Error AllPages(Invocation& inv, const AuditLogOptions& opts, OnPage on_page) {
  std::int64_t previous = 0;
  int empty_in_a_row = 0;
  for (std::int64_t page = 1;; ++page) {
    auto result = inv.service.LookupAuditLog(inv.uuid, page, kPageSize, opts.start, opts.end);
    if (!result.ok()) return PageFailed(inv, *result.err);
    on_page(result.value);
    inv.out << std::flush;
    const quorsvc::Meta& meta = result.value.Pagination;
    if (meta.CurrentPage >= meta.LastPage) return nullptr;
    empty_in_a_row = result.value.Entries.empty() ? empty_in_a_row + 1 : 0;
    if (auto endless = Unending(meta, previous, empty_in_a_row)) return PageFailed(inv, *endless);
    previous = meta.CurrentPage;
  }
}

void PrintPage(Invocation& inv, const std::vector<quorsvc::AuditLog>& entries) {
  inv.out << "Audit log entries:\n\n";
  support::Table table(inv.out);
  table.SetHeader({"ID", "Occurrence", "Event", "Name", "Details", "Description"});
  renderEntries(table, entries);
}

// Page after page until the last one, "q" or a failure.
support::Error RunAuditLog(Invocation& inv, const AuditLogOptions& opts) {
  if (inv.json()) {
    return AllPages(inv, opts, [&](const quorsvc::PaginatedAuditLog& page) {
      for (const auto& entry : page.Entries) inv.PrintJson(EntryJson(entry));
    });
  }
  if (!inv.interactive()) {
    return AllPages(inv, opts, [&](const quorsvc::PaginatedAuditLog& page) { PrintPage(inv, page.Entries); });
  }
  std::istream& answers = *inv.app.ctx.in;
  for (std::int64_t page = 1;; ++page) {
    auto result = inv.service.LookupAuditLog(inv.uuid, page, kPageSize, opts.start, opts.end);
    if (!result.ok()) return PageFailed(inv, *result.err);
    PrintPage(inv, result.value.Entries);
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
      .sends = quorsvc::Request::kLookupAuditLog,
      .run = [opts](Invocation& inv) { return RunAuditLog(inv, *opts); },
  });
  c->Flags().String(&opts->start, "start", "", "Include entries after and including this date from midnight.");
  c->Flags().String(&opts->end, "end", "", "Include entries before and including this date till midnight.");
  return c;
}

}  // namespace cmd
