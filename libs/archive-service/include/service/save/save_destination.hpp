// save_destination.hpp - checking the file a user chose in the save dialog before anything is
// read or written.
//
// The chosen text becomes the final path: its folder canonicalised, its name kept. A save
// never writes over the archive that is open, neither under its own name nor under the
// partial name the save writes first, however the path reaches it (a link, a second hard
// link, "..").
//
//   auto target = service::validate_save_destination(destination, archive.path);
//   if (!target) return std::unexpected(target.error());
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "service/errors/api_error.hpp"

namespace service {

/// service::destination_error
///
/// `DESTINATION_INVALID` with the title "Choose a different location", `message` and the hint
/// "Pick a folder you can write to and a file name that is not the archive itself.".
[[nodiscard]] ApiError destination_error(std::string message);

/// service::validate_save_destination
///
/// The final path for `destination` (the canonical folder joined with the chosen name), or
/// `destination_error` with the reason: blank or relative, no file name, the folder missing,
/// the name an existing folder, the folder unusable, the final path or its partial path is
/// the archive at `archive_path`, or the name held by something that is not a regular file (a
/// device, FIFO, socket or symbolic link, which is never opened for writing nor replaced).
/// Reads only file metadata.
[[nodiscard]] std::expected<std::filesystem::path, ApiError> validate_save_destination(
    std::string_view destination, const std::filesystem::path& archive_path);

/// service::path_display_text
///
/// A path as the page shows it and messages quote it: its bytes, invalid UTF-8 as U+FFFD.
[[nodiscard]] std::string path_display_text(const std::filesystem::path& path);

}  // namespace service
