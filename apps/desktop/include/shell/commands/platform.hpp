// platform.hpp - what the command layer needs of the desktop around it.
//
// The commands never touch GTK or WebKit themselves: the window, the page, the dialogs and the
// system opener reach them through this one interface. The GTK shell implements it; tests use
// a fake that records what was asked.
//
//   platform.emit("index-progress", shell::index_progress_payload(status));
//   platform.set_title(shell::window_title(display_name));
//   const shell::PickOutcome choice = platform.pick(shell::PickerKind::ArchiveFile);
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace shell {

/// Which native dialog a picker shows: one file, filtered to PST files, or one folder.
enum class PickerKind : unsigned char { ArchiveFile, ExportFolder };

/// The user closed the dialog without a choice.
struct PickCancelled {};

/// The dialog gave a location that is not a local path; `reason` says why it cannot be one.
struct PickedNonLocal {
  std::string reason;
};

/// What a picker's dialog gave: nothing, a local path exactly as the dialog gave it, or a
/// location that is not a local path.
using PickOutcome = std::variant<PickCancelled, std::filesystem::path, PickedNonLocal>;

class Platform {
 public:
  Platform() = default;
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  virtual ~Platform() = default;

  /// Sends the event `name` with the JSON text `payload` to every page. Callable from any
  /// thread, the indexer's and the export job's included: it only queues the event for the main
  /// loop and never waits for it, so a caller holding a lock cannot deadlock with the loop.
  virtual void emit(std::string_view name, std::string payload) = 0;

  /// Sets the window's title. Callable from any thread; queued to the main loop like `emit`.
  virtual void set_title(std::string title) = 0;

  /// Hands `uri` to the system's default handler for its scheme, as one argument (never
  /// through a shell). Fails with the opener's description of what went wrong.
  [[nodiscard]] virtual std::expected<void, std::string> open_uri(std::string_view uri) = 0;

  /// Opens `folder` in the file manager. Fails with the opener's description.
  [[nodiscard]] virtual std::expected<void, std::string> open_folder(const std::filesystem::path& folder) = 0;

  /// Shows the dialog of `kind`, parented to the window, on the main thread and blocks the
  /// calling thread until it closes. Called only from worker threads, never the main thread.
  [[nodiscard]] virtual PickOutcome pick(PickerKind kind) = 0;

  /// The application's package version, such as "0.1.0".
  [[nodiscard]] virtual std::string package_version() const = 0;
};

}  // namespace shell
