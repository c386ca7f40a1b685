// sync_commands.cpp - the bodies of the synchronous commands and their errors.
#include "commands/sync_commands.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "service/errors/internal_error.hpp"
#include "service/save/save_destination.hpp"
#include "shell/bridge/archive_shapes.hpp"
#include "shell/bridge/job_shapes.hpp"

namespace shell {

namespace {

/// The internal error of a system opener that failed; `message` holds one "{}" for its words.
service::ApiError opener_failed(std::string_view message, std::string_view description) {
  // The format arrives as an argument and cannot be checked at compile time, so fmt::runtime
  // leaves the check to the call. A message that asks for more than the one description makes
  // fmt::format throw.
  return service::internal_error(fmt::format(fmt::runtime(message), description));
}

/// Answers a command without a result: null, or its error.
void answer_done(Answer& answer, const std::expected<void, service::ApiError>& done) {
  if (!done) return answer.refuse(done.error());
  answer.resolve("null");
}

}  // namespace

void cancel_export_job_command(CommandContext& context, CommandCall& call) {
  auto svc = service_argument(context, call.command);
  // Argument errors are plain text and go out through refuse_text; errors of the service itself
  // are ApiError values and go out through refuse. The other commands here keep the same split.
  if (!svc) return call.answer.refuse_text(svc.error());
  // Traced before the service is asked, so the request shows in the trace even when the
  // cancellation ends in an error.
  context.trace.point([] { return std::string("cancel_export_job: requested"); });
  answer_done(call.answer, (*svc)->cancel_export_job());
}

void export_job_status_command(CommandContext& context, CommandCall& call) {
  auto svc = service_argument(context, call.command);
  if (!svc) return call.answer.refuse_text(svc.error());
  call.answer.resolve(write_export_job_status((*svc)->export_job_status()));
}

void index_status_command(CommandContext& context, CommandCall& call) {
  auto svc = service_argument(context, call.command);
  if (!svc) return call.answer.refuse_text(svc.error());
  call.answer.resolve(write_index_status((*svc)->index_status()));
}

// Needs no service instance, unlike the other commands here: the check is a static function, so a
// link can be opened without resolving a service argument.
void open_external_link_command(CommandContext& context, CommandCall& call) {
  auto url = call.args.text("url");
  if (!url) return call.answer.refuse_text(url.error());
  // The opener below receives the value this check returns, not the page's own text, so nothing
  // reaches the system opener without having passed here.
  const auto checked = service::Service::check_external_link(*url);
  if (!checked) return call.answer.refuse(checked.error());
  const auto opened = context.platform.open_uri(*checked);
  if (!opened) return call.answer.refuse(opener_failed("The link could not be opened: {}", opened.error()));
  call.answer.resolve("null");
}

void open_output_folder_command(CommandContext& context, CommandCall& call) {
  auto svc = service_argument(context, call.command);
  if (!svc) return call.answer.refuse_text(svc.error());
  auto path = call.args.text("path");
  if (!path) return call.answer.refuse_text(path.error());

  const auto job = (*svc)->export_job_status();
  if (!job) {
    return call.answer.refuse(service::ApiError::make(service::ApiErrorCode::ITEM_NOT_FOUND, "Nothing to open",
                                                      "There is no finished export.", "Export something first."));
  }
  // A job that has ended names its output folder; one still under way only its destination.
  const std::string& folder = job->summary ? job->summary->output_dir : job->destination;
  // The page's path only has to match; it never chooses the folder. With destination "/home/u/out"
  // and output_dir "/home/u/out/run1", a running job accepts only the first and an ended one only
  // the second. The comparison is of exact text, so "/home/u/out/" with its extra slash is
  // refused.
  if (*path != folder) {
    return call.answer.refuse(
        service::destination_error("Only the folder of the last export can be opened from here."));
  }
  // Opens the job's own string, which lives inside the local copy of the status; that copy must
  // stay in scope until this call returns.
  const auto opened = context.platform.open_folder(std::filesystem::path(folder));
  if (!opened) return call.answer.refuse(opener_failed("The folder could not be opened: {}", opened.error()));
  call.answer.resolve("null");
}

void track_event_command(CommandContext& context, CommandCall& call) {
  auto svc = service_argument(context, call.command);
  if (!svc) return call.answer.refuse_text(svc.error());
  // The event is parsed into a known value before anything is counted, so an argument that does
  // not parse leaves the usage counts untouched.
  auto event = call.args.ui_event("event");
  if (!event) return call.answer.refuse_text(event.error());
  (*svc)->track_event(*event);
  call.answer.resolve("null");
}

void app_info_command(CommandContext& context, CommandCall& call) {
  auto svc = service_argument(context, call.command);
  if (!svc) return call.answer.refuse_text(svc.error());
  if (context.trace.startup_enabled()) {
    try {
      context.trace.trace_line(
          fmt::format("startup: UI rendered and first command received after {} ms", context.trace.elapsed_ms()));
    } catch (...) {  // NOLINT(bugprone-empty-catch): a trace never changes the command's outcome
    }
  }
  // The version is read from the platform on each call and passed in as an argument.
  call.answer.resolve(write_app_info((*svc)->app_info(context.platform.package_version())));
}

}  // namespace shell
