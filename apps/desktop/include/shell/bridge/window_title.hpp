// window_title.hpp - the short name shown for a path, and the main window's title.
//
// The name is the service's own last component of the path (`service::last_name_component`),
// so the title, the trace lines and the service's errors name a file alike: only "/" separates
// components ("/home/u/Mail\2021.pst" is "Mail\2021.pst"), a trailing separator and a trailing
// "." are ignored.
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
/// The last component of `path` by `service::last_name_component`, as valid UTF-8 (each
/// ill-formed unit replaced by U+FFFD); `kNoFileName` when the last component is ".." or the
/// path has no ordinary component (empty, ".", or only a root). Not `service::display_name`,
/// which gives the whole path there: an error must say which path failed, a title need not.
[[nodiscard]] std::string display_file_name(std::string_view path);

/// shell::window_title
///
/// "{file} — Quillmere" (an em dash between blanks) with a file name, "Quillmere" without.
[[nodiscard]] std::string window_title(std::optional<std::string_view> file_name);

}  // namespace shell
