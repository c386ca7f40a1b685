// picker_commands.hpp - pick_archive_file and pick_export_folder: a path from a native dialog.
//
// Each picker runs on a worker thread and blocks it while the platform shows its dialog on the
// main loop. It answers with the chosen path exactly as the dialog gave it, null when the dialog
// was closed without a choice, or an internal error when the choice is no local path or its
// bytes are not UTF-8 text (which the page could not hand back unchanged). Neither checks the
// path any further: open_archive and start_export judge it when it is used.
#pragma once

#include "commands/command_context.hpp"
#include "commands/runtime.hpp"

namespace shell {

void pick_archive_file_command(CommandContext& context, CommandCall& call, TaskTicket& ticket);
void pick_export_folder_command(CommandContext& context, CommandCall& call, TaskTicket& ticket);

}  // namespace shell
