// sync_commands.hpp - the commands answered at once, on the main thread, inside the
// dispatcher.
//
// They read or nudge the service's state (export cancellation and status, index status, usage
// counting, application information) or hand a checked link or folder to the system opener,
// which gets it as one argument and never through a shell. None touches the archive file, and
// each returns quickly.
#pragma once

#include "commands/command_context.hpp"

namespace shell {

void cancel_export_job_command(CommandContext& context, CommandCall& call);
void export_job_status_command(CommandContext& context, CommandCall& call);
void index_status_command(CommandContext& context, CommandCall& call);
void open_external_link_command(CommandContext& context, CommandCall& call);
void open_output_folder_command(CommandContext& context, CommandCall& call);
void track_event_command(CommandContext& context, CommandCall& call);
void app_info_command(CommandContext& context, CommandCall& call);

}  // namespace shell
