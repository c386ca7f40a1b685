// archive_commands.cpp - the archive commands over run_blocking.
#include "commands/archive_commands.hpp"

#include <fmt/format.h>

#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "shell/bridge/archive_shapes.hpp"
#include "shell/bridge/error_object.hpp"
#include "shell/bridge/job_shapes.hpp"
#include "shell/bridge/message_view_shape.hpp"
#include "shell/bridge/save_shapes.hpp"
#include "shell/bridge/window_title.hpp"

namespace shell {

namespace {

/// Hands `service_call` to the blocking pool and answers with `write` of its value.
template <typename T, typename Call>
void answer_from_blocking(CommandContext& context, CommandCall& call, TaskTicket& ticket, Call service_call,
                          std::string (*write)(const T&)) {
  // The answer moves into the completion, so the command body returns with an empty one whose
  // destructor does nothing. If the completion is destroyed without running, the moved answer
  // still refuses the call as it goes. `finish` turns an error outcome, or a writer that throws,
  // into a refusal.
  context.runtime.run_blocking<T>(
      std::move(ticket), std::move(service_call),
      [answer = std::move(call.answer), write](Outcome<T> outcome) mutable { answer.finish(outcome, write); });
}

}  // namespace

std::string_view export_format_trace_label(service::ExportFormat format) noexcept {
  switch (format) {
    case service::ExportFormat::Eml:
      return "EML";
    case service::ExportFormat::Mbox:
      return "MBOX";
    case service::ExportFormat::Attachments:
      return "attachments";
  }
  // Reached only by a value outside the cases above, which an enum can hold through a cast.
  // Without this return such a value would run off the end of the function, which is undefined
  // behaviour.
  return "EML";
}

void open_archive_command(CommandContext& context, CommandCall& call, TaskTicket& ticket) {
  // The service is taken first, so a call made without one is refused for that reason even when
  // `path` is unreadable too.
  auto args = take_arguments(call, svc_argument(context, call.command), text_argument("path"));
  if (!args) return;
  auto& [svc, path] = *args;

  // Taken before `path` is moved into the service call, because the trace lines and the window
  // title need the name after the path is gone.
  std::string name = display_file_name(path);
  context.trace.point([&] { return fmt::format("open_archive: start “{}”", name); });
  // The clock starts before the hand-off, so the time traced at the end covers any wait for a pool
  // thread and the deliberate hold as well as the opening itself.
  const TraceClock::time_point started = TraceClock::now();

  // Compared here while `path` still has its text; the capture below moves it away, and only the
  // resulting flag travels with the call.
  const bool held = context.seams.slow_open_path == path;
  context.runtime.run_blocking<service::OpenedArchive>(
      std::move(ticket),
      [svc = std::move(svc), path = std::move(path), held] {
        if (held) std::this_thread::sleep_for(kHeldOpen);
        return svc->open_archive(path);
      },
      [&context, answer = std::move(call.answer), name = std::move(name),
       started](Outcome<service::OpenedArchive> opened) mutable {
        // Set before the answer is given: the reply of a call run in turn holds that turn, so the
        // next open or close cannot start until this title is in place. A failed open leaves the
        // title as it was.
        if (opened) context.platform.set_title(window_title(name));
        const std::uint64_t took_ms = whole_milliseconds(TraceClock::now() - started);
        // Both branches must return the same type, here the string that `fmt::format` makes. The
        // error code is read only where `opened` holds no value, as reading it otherwise would be
        // undefined.
        context.trace.point([&] {
          if (opened) {
            return fmt::format("open_archive: opened “{}” in {} ms ({} folders, {} items)", name, took_ms,
                               opened->archive.folder_count, opened->archive.item_count);
          }
          return fmt::format("open_archive: “{}” failed after {} ms with {}", name, took_ms,
                             write_error_code(opened.error().code));
        });
        answer.finish(opened, write_opened_archive);
      });
}

void close_archive_command(CommandContext& context, CommandCall& call, TaskTicket& ticket) {
  auto svc = service_argument(context, call.command);
  // Nothing has been handed to the runtime yet, so the refusal goes out directly and the ticket
  // stays with the caller.
  if (!svc) return call.answer.refuse_text(svc.error());

  context.runtime.run_blocking<std::monostate>(
      std::move(ticket),
      [svc = std::move(*svc)] {
        svc->close_archive();
        // The service call yields nothing to pass on, and a default-made outcome counts as
        // success, so the completion sees an error only when the call ended abnormally.
        return Outcome<std::monostate>();
      },
      [&context, answer = std::move(call.answer)](Outcome<std::monostate> closed) mutable {
        // The title goes back to the product name even when the call ended abnormally.
        context.platform.set_title(window_title(std::nullopt));
        // Success has no data to carry, so the page receives the JSON text null.
        answer.finish(closed, [](std::monostate) { return std::string("null"); });
      });
}

void list_messages_command(CommandContext& context, CommandCall& call, TaskTicket& ticket) {
  auto args = take_arguments(call, svc_argument(context, call.command), text_argument("folderId"),
                             count_argument("offset"), count_argument("limit"));
  if (!args) return;
  // These names refer into the local `args`, which dies when this function returns. The closure
  // below therefore moves or copies each one into itself; capturing by reference would leave the
  // pool thread reading dead storage.
  auto& [svc, folder_id, offset, limit] = *args;
  answer_from_blocking<service::MessagePage>(
      context, call, ticket,
      [svc = std::move(svc), folder_id = std::move(folder_id), offset = offset, limit = limit] {
        return svc->list_messages(folder_id, offset, limit);
      },
      write_message_page);
}

void get_message_command(CommandContext& context, CommandCall& call, TaskTicket& ticket) {
  auto args = take_arguments(call, svc_argument(context, call.command), text_argument("id"),
                             count_list_argument("embeddedPath"));
  if (!args) return;
  auto& [svc, id, embedded_path] = *args;
  answer_from_blocking<service::MessageView>(
      context, call, ticket,
      [svc = std::move(svc), id = std::move(id), embedded_path = std::move(embedded_path),
       delay = context.seams.view_delay] {
        // The delay runs inside the blocking call, so it occupies a blocking thread and not the
        // worker that took the arguments. A zero or negative delay skips the sleep.
        if (delay.count() > 0) std::this_thread::sleep_for(delay);
        return svc->get_message(id, embedded_path);
      },
      write_message_view);
}

void save_attachment_command(CommandContext& context, CommandCall& call, TaskTicket& ticket) {
  // The order of the readers decides which refusal the page sees: if both `embeddedPath` and
  // `index` are unreadable, only `embeddedPath` is reported and `index` is never read.
  auto args =
      take_arguments(call, svc_argument(context, call.command), text_argument("id"),
                     count_list_argument("embeddedPath"), count_argument("index"), text_argument("destination"));
  if (!args) return;
  auto& [svc, id, embedded_path, index, destination] = *args;
  answer_from_blocking<service::SavedAttachment>(
      context, call, ticket,
      [svc = std::move(svc), id = std::move(id), embedded_path = std::move(embedded_path), index = index,
       destination = std::move(destination)] { return svc->save_attachment(id, embedded_path, index, destination); },
      write_saved_attachment);
}

void export_message_eml_command(CommandContext& context, CommandCall& call, TaskTicket& ticket) {
  auto args = take_arguments(call, svc_argument(context, call.command), text_argument("id"),
                             count_list_argument("embeddedPath"), text_argument("destination"));
  if (!args) return;
  auto& [svc, id, embedded_path, destination] = *args;
  answer_from_blocking<service::SavedEml>(
      context, call, ticket,
      [svc = std::move(svc), id = std::move(id), embedded_path = std::move(embedded_path),
       destination = std::move(destination)] { return svc->export_message_eml(id, embedded_path, destination); },
      write_saved_eml);
}

void search_command(CommandContext& context, CommandCall& call, TaskTicket& ticket) {
  auto args = take_arguments(call, svc_argument(context, call.command), text_argument("query"),
                             count_argument("offset"), count_argument("limit"));
  if (!args) return;
  auto& [svc, query, offset, limit] = *args;
  answer_from_blocking<service::SearchResult>(
      context, call, ticket,
      [svc = std::move(svc), query = std::move(query), offset = offset, limit = limit] {
        return svc->search(query, offset, limit);
      },
      write_search_result);
}

void start_export_command(CommandContext& context, CommandCall& call, TaskTicket& ticket) {
  auto args = take_arguments(
      call, svc_argument(context, call.command), [](const CommandArgs& read) { return read.export_format("format"); },
      [](const CommandArgs& read) { return read.export_scope("scope"); }, text_argument("destination"));
  if (!args) return;
  auto& [svc, format, scope, destination] = *args;

  // Written once every argument has been read, so a refused call leaves no line, while one the
  // service later rejects does. The line names the format only, as in "start_export: MBOX into a
  // chosen folder", and leaves the destination out.
  context.trace.point(
      [&] { return fmt::format("start_export: {} into a chosen folder", export_format_trace_label(format)); });
  answer_from_blocking<service::ExportJob>(
      context, call, ticket,
      [svc = std::move(svc), format = format, scope = std::move(scope), destination = std::move(destination)] {
        return svc->start_export(format, scope, destination);
      },
      write_export_job);
}

}  // namespace shell
