// archive_commands.hpp - the commands that reach the archive service.
//
// Each runs on a worker thread of the runtime: it takes its arguments in order, hands exactly one
// service call to the blocking pool and answers with the call's value or error, adding only the
// window title changes of open_archive and close_archive, the trace lines of open_archive and
// start_export, and the reply's shape. Arguments reach the service exactly as the page sent them;
// the service checks and clamps them.
#pragma once

#include "commands/command_context.hpp"
#include "commands/runtime.hpp"

namespace shell {

void open_archive_command(CommandContext& context, CommandCall& call, TaskTicket& ticket);
void close_archive_command(CommandContext& context, CommandCall& call, TaskTicket& ticket);
void list_messages_command(CommandContext& context, CommandCall& call, TaskTicket& ticket);
void get_message_command(CommandContext& context, CommandCall& call, TaskTicket& ticket);
void save_attachment_command(CommandContext& context, CommandCall& call, TaskTicket& ticket);
void export_message_eml_command(CommandContext& context, CommandCall& call, TaskTicket& ticket);
void search_command(CommandContext& context, CommandCall& call, TaskTicket& ticket);
void start_export_command(CommandContext& context, CommandCall& call, TaskTicket& ticket);

/// The word start_export's trace line uses for a format: "EML", "MBOX", "attachments".
[[nodiscard]] std::string_view export_format_trace_label(service::ExportFormat format) noexcept;

}  // namespace shell
