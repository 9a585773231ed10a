// The subcommands of the tool (one file each in cmd/, named after it), and
// what of theirs is used beyond that file: the audit-log page limit (by a
// test) and the no-echo prompt (by the common skeleton).
#pragma once

#include <memory>

#include "cmd/skeleton.h"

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

// Empty audit-log pages crossed in a row, when nobody is asked between pages,
// before the log is taken for one without end.
inline constexpr int kMaxEmptyAuditPagesInARow = 10;
// Prints the prompt, then reads a line without echo when standard input is a terminal.
support::Result<std::string> GetPasswd(Context& ctx, const std::string& prompt);

}  // namespace cmd
