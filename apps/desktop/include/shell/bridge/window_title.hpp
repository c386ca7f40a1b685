// window_title.hpp - the short name shown for a path, and the main window's title.
//
// Paths come from the page exactly as the user chose or dropped them, so the name is taken the
// way the desktop's file dialogs would show it: back slash and forward slash both separate
// components, a drive ("C:") or a share ("\\server\share", "\\?\C:") is no name, a trailing
// separator and a trailing "." are ignored.
//
//   window.set_title(shell::window_title(shell::display_file_name(path)));
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

/// The product name: the title of a window with no archive open.
inline constexpr std::string_view kProductName = "Quillmere";
/// The name shown when a path has no ordinary last component.
inline constexpr std::string_view kNoFileName = "(no file name)";

/// shell::display_file_name
///
/// The last component of `path`, as valid UTF-8 (each ill-formed unit replaced by U+FFFD);
/// `kNoFileName` when the last component is ".." or the path has no ordinary component (empty,
/// ".", or only a root, drive or share).
[[nodiscard]] std::string display_file_name(std::string_view path);

/// shell::window_title
///
/// "{file} — Quillmere" (an em dash between blanks) with a file name, "Quillmere" without.
[[nodiscard]] std::string window_title(std::optional<std::string_view> file_name);

}  // namespace shell
