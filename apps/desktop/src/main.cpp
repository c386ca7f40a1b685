// main.cpp - the desktop application's entry point and life cycle.
//
// Order of start-up: the process start instant first; closed standard descriptors opened on
// /dev/null; the application configuration, built on a thread with an 8 MiB stack; the display;
// then the setup proper, all on the main thread: the private folders, the progress listeners and
// usage handle, the one archive service, the command dispatcher, and only then the window, so
// that the page's first call always finds the service.
// When the window has closed and the loop has ended, pending pickers answer as cancelled, the
// dispatcher waits for its running calls, and the archive is closed: a running export is
// cancelled and joined and the session's cache files are deleted before the process ends.
//
//   quillmere [FILE.pst]
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/platform/app_dirs.hpp"
#include "service/session/service.hpp"
#include "shell/assets/embedded_assets.hpp"
#include "shell/commands/dispatcher.hpp"
#include "shell/commands/progress_events.hpp"
#include "shell/commands/trace.hpp"
#include "shell/gtk/gtk_platform.hpp"
#include "shell/gtk/page_window.hpp"
#include "shell/host/app_context.hpp"
#include "shell/host/launch_options.hpp"
#include "shell/host/standard_descriptors.hpp"

namespace {

/// The exit status of a start-up that cannot go on.
constexpr int kStartFailed = 101;
constexpr int kUsage = 2;

int fail(const std::string& message, int status = kStartFailed) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return status;
}

/// The private folders, the listeners, the usage handle and the service, in that order.
std::shared_ptr<service::Service> make_service(shell::Platform& platform) {
  const service::AppDirs dirs = service::resolve_app_dirs(service::process_environment());
  service::UsageSink discard = [](const service::UsageEvent&) {};
  service::Analytics analytics = service::Analytics::create(std::move(discard), dirs.config_dir);
  service::ServiceConfig config = service::ServiceConfig::over(dirs.cache_dir);
  config.analytics = std::move(analytics);
  auto svc = std::make_shared<service::Service>(std::move(config), shell::index_progress_listener(platform));
  svc->analytics().record_launch();
  svc->set_export_listener(shell::export_progress_listener(platform));
  return svc;
}

}  // namespace

int main(int argc, char** argv) {
  const shell::ProcessStart PROCESS_START = shell::ProcessStart::now();
  // Before any file, socket or display connection can take a closed standard descriptor's number.
  // Should /dev/null be missing, there is nowhere to say so, and the start goes on as before.
  shell::open_closed_standard_descriptors();
  shell::Trace trace = shell::Trace::from_environment(PROCESS_START);

  const std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  auto options = shell::parse_launch_options(words);
  if (!options) return fail("quillmere: " + options.error(), kUsage);
  shell::read_scripted_answers(*options, [](const char* name) { return std::getenv(name); });

  auto context = shell::build_context_on_thread(shell::embedded_assets());
  if (!context) {
    if (context.error().kind == shell::ContextFailure::Kind::ThreadNotCreated) {
      return fail("unable to create thread with 8MiB stack");
    }
    return fail("quillmere: building the application configuration failed: " + context.error().message);
  }

  if (gtk_init_check(nullptr, nullptr) == FALSE) {
    return fail("failed to start Quillmere: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)");
  }

  shell::GtkPlatform platform(context->version.to_string(), {.archive_file = options->scripted_archive_path,
                                                             .export_folder = options->scripted_folder_path});
  const std::shared_ptr<service::Service> svc = make_service(platform);
  shell::Dispatcher dispatcher(svc, platform, trace,
                               {.slow_open_path = options->slow_open_path, .view_delay = options->scripted_view_delay});

  auto window =
      shell::PageWindow::create(*context, *options,
                                {[&dispatcher](shell::PageCall&& call) { return dispatcher.dispatch(std::move(call)); },
                                 [] { gtk_main_quit(); }});
  if (!window) return fail("failed to start Quillmere: " + window.error());
  platform.attach(window->get());

  gtk_main();

  platform.detach();
  dispatcher.shutdown();
  svc->close_archive();
  return 0;
}
