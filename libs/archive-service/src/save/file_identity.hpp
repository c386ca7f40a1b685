// file_identity.hpp - whether two paths lead to the same file, and a path's canonical form.
//
// On Linux a canonical path is what `realpath` gives: absolute, every link resolved, no "."
// or ".." left. There is no verbatim prefix to simplify away, so the simplified form is the
// canonical form itself. The identity of a file is its device and inode number, as in
// `archive/io/file_identity.hpp`; the exports' version answers only whether a file is the
// archive, while a save needs the system's error of a path that cannot be looked up, since
// that error becomes the user's message.
//
//   auto canonical = service::canonicalize_simplified(folder);   // or the system's error
//   auto same = service::same_file(target, archive_path);        // or the system's error
#pragma once

#include <expected>
#include <filesystem>
#include <system_error>

namespace service {

/// service::canonicalize_simplified
///
/// The canonical path of the existing `path`, or the system's error (a missing component, a
/// folder that may not be searched, a link loop).
[[nodiscard]] std::expected<std::filesystem::path, std::error_code> canonicalize_simplified(
    const std::filesystem::path& path);

/// service::same_file
///
/// Whether `a` and `b` (links followed) are one file: the same device and inode number. Looks
/// only at their metadata, so folders, FIFOs and files that may not be read compare too. An
/// error when either cannot be looked up.
[[nodiscard]] std::expected<bool, std::error_code> same_file(const std::filesystem::path& a,
                                                             const std::filesystem::path& b);

}  // namespace service
