// launch_options.hpp - what the command line may ask of the shell: an archive to open once the
// page is ready, and control by a WebDriver session (off unless asked for).
//
// Under automation only, a test may name what the native dialogs would answer, since a WebDriver
// session cannot drive them: QUILLMERE_E2E_SAVE_PATH is the path the save dialog returns,
// QUILLMERE_E2E_ARCHIVE_PATH the file the archive picker returns, and QUILLMERE_E2E_FOLDER_PATH the
// folder the export folder picker returns, each at once and without showing a dialog.
// QUILLMERE_E2E_VIEW_DELAY_MS holds every item view back by that many milliseconds (at most a
// minute), so that a test can act while the next view loads, and QUILLMERE_E2E_SLOW_OPEN names an
// archive path whose open is held a few seconds, so a test can overtake it. Without --automation
// all five are ignored.
//
//   quillmere [--automation] [FILE.pst]
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct LaunchOptions {
  /// The webview is controlled by automation, and closing it closes the window.
  bool automation = false;
  /// The file to open once the page listens for drops, as given.
  std::optional<std::string> file;
  /// Automation only: the save dialog's, the archive picker's and the export folder picker's answers.
  std::optional<std::filesystem::path> scripted_save_path;
  std::optional<std::filesystem::path> scripted_archive_path;
  std::optional<std::filesystem::path> scripted_folder_path;
  /// Automation only: how long every item view is held back before it is read.
  std::chrono::milliseconds scripted_view_delay{0};
  /// Automation only: the archive path, as the page sends it, whose open is held.
  std::optional<std::string> slow_open_path;
};

/// shell::parse_launch_options
///
/// The options of `arguments` (without the program name). Fails with the message to print for
/// an unknown option, a second file, or a file name that is not UTF-8 text.
[[nodiscard]] std::expected<LaunchOptions, std::string> parse_launch_options(
    std::span<const std::string_view> arguments);

/// shell::read_scripted_answers
///
/// Fills the scripted dialog answers, the view delay and the held open from `variable` (a name to
/// its value, or null) when `options.automation` is set; otherwise leaves them empty. An empty
/// value is no answer; a view delay that is not plain decimal digits is none, and one above a
/// minute is a minute.
void read_scripted_answers(LaunchOptions& options, const std::function<const char*(const char*)>& variable);

}  // namespace shell
