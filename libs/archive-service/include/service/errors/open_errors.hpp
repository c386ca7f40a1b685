// open_errors.hpp - how a file that cannot be opened as an archive is named and explained to
// the user.
//
// The one place where an archive's open failure becomes an `ApiError`: every caller that opens
// an archive (the service's open, the export job's reopen) maps the model's `PstOpenError`
// through `map_open_error`, so the same failure reads the same everywhere. Messages name the
// file by its display name between typographic quotation marks.
//
//   auto source = archive::ArchiveSource::open(path);
//   if (!source) return std::unexpected(service::map_open_error(service::display_name(path), source.error()));
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "archive/source/source_errors.hpp"
#include "service/errors/api_error.hpp"

namespace service {

/// The phrase of `not_a_pst_error` for a file that is not an archive.
inline constexpr std::string_view kNotPstPhrase = "is not a PST file";
/// The phrase of `not_a_pst_error` for a path that names a folder.
inline constexpr std::string_view kFolderPhrase = "is a folder, not a file";

/// service::last_name_component
///
/// The last component of `path` that names something, as valid UTF-8 (bytes that are not UTF-8
/// become U+FFFD): a trailing separator or "." is no component, and there is none when the last
/// one is a root or "..". Only "/" separates components, so "/home/u/Mail\2021.pst" gives
/// "Mail\2021.pst" and "//srv/x.pst" gives "x.pst". The one rule by which every layer names a
/// file. Never fails.
[[nodiscard]] std::optional<std::string> last_name_component(const std::filesystem::path& path);

/// service::display_name
///
/// The text by which messages name `path`: its `last_name_component`, or the whole path when it
/// has none (a root, or a path ending in ".."). So "mail/" and "mail/." are named "mail", as the
/// user would. Bytes that are not UTF-8 become U+FFFD. Never fails. The shell's
/// `shell::display_file_name` shares the component rule but shows "(no file name)" where this
/// gives the whole path: a title names a file, an error must say which path failed.
[[nodiscard]] std::string display_name(const std::filesystem::path& path);

/// service::not_a_pst_error
///
/// `NOT_A_PST` for the file named `display_name`, with `phrase` saying what it is instead
/// (`kNotPstPhrase`, `kFolderPhrase`).
[[nodiscard]] ApiError not_a_pst_error(std::string_view display_name, std::string_view phrase);

/// service::map_open_error
///
/// The user error for `error`, an open failure of the file named `display_name`: `IO`,
/// `NOT_A_PST`, `HEADER_TRUNCATED`, `ANSI_UNSUPPORTED` (which does not name the file) or
/// `UNKNOWN_VERSION`. Never fails.
[[nodiscard]] ApiError map_open_error(std::string_view display_name, const archive::PstOpenError& error);

}  // namespace service
