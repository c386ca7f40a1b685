// gtk_platform.hpp - the desktop as the commands see it, on GTK: events and titles queued to
// the main loop, native pickers, and the system opener.
//
// Events and titles may be sent from any thread; they are queued and reach the window on the
// main loop. A picker blocks its worker thread while its dialog is shown on the main loop. Once
// the window is gone (`detach`), pending and later picks answer as cancelled and events go
// nowhere, so that the dispatcher's shutdown never waits for a loop that no longer runs.
// Under automation a scripted answer (LaunchOptions) answers its picker at once.
//
//   shell::GtkPlatform platform(context.version.to_string());
//   platform.attach(window.get());
//   gtk_main();
//   platform.detach();
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "shell/commands/platform.hpp"

namespace shell {

class PageWindow;

class GtkPlatform final : public Platform {
 public:
  /// The pickers' scripted answers, under automation only; an empty one shows the dialog.
  struct ScriptedPicks {
    std::optional<std::filesystem::path> archive_file;
    std::optional<std::filesystem::path> export_folder;
  };

  explicit GtkPlatform(std::string package_version, ScriptedPicks scripted = {});
  ~GtkPlatform() override;

  /// Main thread: events, titles and dialogs go to `window` from now on.
  void attach(PageWindow* window);
  /// Main thread: the window is gone; pending picks answer as cancelled.
  void detach();

  void emit(std::string_view name, std::string payload) override;
  void set_title(std::string title) override;
  [[nodiscard]] std::expected<void, std::string> open_uri(std::string_view uri) override;
  [[nodiscard]] std::expected<void, std::string> open_folder(const std::filesystem::path& folder) override;
  [[nodiscard]] PickOutcome pick(PickerKind kind) override;
  [[nodiscard]] std::string package_version() const override { return package_version_; }

 private:
  struct PendingPick {
    std::promise<PickOutcome> answer;
    GtkFileChooserNative* dialog = nullptr;  // main thread only; null until shown
  };

  void show_pick(std::uint64_t id, PickerKind kind);
  void finish_pick(std::uint64_t id, PickOutcome outcome);

  const std::string package_version_;
  const ScriptedPicks scripted_;
  PageWindow* window_ = nullptr;  // main thread only
  std::atomic<bool> detached_{false};
  std::mutex picks_mutex_;
  std::uint64_t next_pick_ = 0;                 // guarded by picks_mutex_
  std::map<std::uint64_t, PendingPick> picks_;  // guarded by picks_mutex_
};

}  // namespace shell
