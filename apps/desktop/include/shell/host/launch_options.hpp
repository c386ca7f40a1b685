// launch_options.hpp - what the command line may ask of the shell: an archive to open once the
// page is ready, and control by a WebDriver session (off unless asked for).
//
//   quillmere [--automation] [FILE.pst]
#pragma once

#include <expected>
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
};

/// shell::parse_launch_options
///
/// The options of `arguments` (without the program name). Fails with the message to print for
/// an unknown option, a second file, or a file name that is not UTF-8 text.
[[nodiscard]] std::expected<LaunchOptions, std::string> parse_launch_options(
    std::span<const std::string_view> arguments);

}  // namespace shell
