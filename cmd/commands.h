// The subcommands of the tool, one file each.
#pragma once

#include <memory>

#include "cmd/skeleton.h"

namespace support {
class Table;
}

namespace cmd {

std::unique_ptr<Command> NewAuditLogCommand(App& app);
std::unique_ptr<Command> NewDeregisterCommand(App& app);
std::unique_ptr<Command> NewDisableCommand(App& app);
std::unique_ptr<Command> NewDisableAclCommand(App& app);
std::unique_ptr<Command> NewEnableCommand(App& app);
std::unique_ptr<Command> NewEnableAclCommand(App& app);
std::unique_ptr<Command> NewGenPassphraseCommand(App& app);
std::unique_ptr<Command> NewLookupCommand(App& app);
std::unique_ptr<Command> NewLookupAclCommand(App& app);
std::unique_ptr<Command> NewLookupNetworkAclCommand(App& app);
std::unique_ptr<Command> NewPassphraseCommand(App& app);
std::unique_ptr<Command> NewPassphrasesCommand(App& app);
std::unique_ptr<Command> NewRegisterCommand(App& app);
std::unique_ptr<Command> NewResetAuthCommand(App& app);
std::unique_ptr<Command> NewUpdateNetworkAclCommand(App& app);
std::unique_ptr<Command> NewVersionCommand(App& app);

// Shown by lookupnetworkacl: one numbered line per block, or one line joined by ";".
void printHumanReadableCidrBlocks(std::ostream& out, const std::vector<std::string>& blocks);
void printInlineCidrBlocks(std::ostream& out, const std::vector<std::string>& blocks);
// Empty audit-log pages crossed in a row, when nobody is asked between pages,
// before the log is taken for one without end.
inline constexpr int kMaxEmptyAuditPagesInARow = 10;
// The rows of one audit-log page, rendered.
void renderEntries(support::Table& table, const std::vector<quorsvc::AuditLog>& entries);
// Prints the prompt, then reads a line without echo when standard input is a terminal.
support::Result<std::string> GetPasswd(Context& ctx, const std::string& prompt);

}  // namespace cmd
