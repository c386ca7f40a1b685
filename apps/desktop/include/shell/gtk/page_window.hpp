// page_window.hpp - the one window: a GTK 3 window around a WebKitGTK view of the embedded page.
//
// The view is private (an ephemeral web context: no cookies, storage or cache on disk), serves
// the page from the application's own scheme with its security policy, freezes the shared object
// prototype and defines the bridge before any page script runs, refuses navigation away from the
// application's origin and every new window, and turns file drops into the page's drag events.
// Page calls go to the command handler, or to the window's own save dialog and event
// subscriptions; every other facility command is refused. Under automation a scripted save path
// (LaunchOptions) answers the save dialog without showing it. Main thread only.
//
//   auto window = shell::PageWindow::create(context, options, {dispatch, [] { gtk_main_quit(); }});
//   window->deliver_event("index-progress", payload);
#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/commands/page_call.hpp"
#include "shell/host/app_context.hpp"
#include "shell/host/launch_options.hpp"

namespace shell {

class PageWindow {
 public:
  struct Hooks {
    /// Takes an application command; false when no command has that name.
    std::function<bool(PageCall&&)> command;
    /// The window has been destroyed (closed by the user, or by automation).
    std::function<void()> closed;
  };

  /// shell::PageWindow::create
  ///
  /// Builds the window from `context.window`, loads the page and shows it. Fails with a
  /// description when the webview cannot be made.
  [[nodiscard]] static std::expected<std::unique_ptr<PageWindow>, std::string> create(const AppContext& context,
                                                                                      const LaunchOptions& options,
                                                                                      Hooks hooks);
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;
  ~PageWindow();

  void set_title(const std::string& title);
  /// Sends the event to the page when it listens for it; otherwise it goes nowhere.
  void deliver_event(std::string_view name, std::string_view payload);
  /// The window, or null once it has been destroyed.
  [[nodiscard]] GtkWindow* gtk_window() const noexcept;

  struct Impl;

 private:
  explicit PageWindow(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace shell
