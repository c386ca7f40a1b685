// output_descriptor.hpp - opening a file for output so that nothing but that file can be hurt.
//
// Every file an export writes is opened here: never through a symbolic link, never truncated
// before it is known not to be the archive. Truncation happens only after the open file's
// identity has been compared, so a hard link or an unlucky name cannot empty the archive.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "archive/io/file_identity.hpp"
#include "export/unique_fd.hpp"

namespace archive {

enum class OutputMode : unsigned char {
  Truncate,   // created if missing, emptied if present
  Append,     // created if missing, written at its end
  CreateNew,  // created; a file already there fails the open (the name was made up to be unique)
};

/// Opens `path` for writing in `mode` (close-on-exec; a symbolic link at the path fails the
/// open). When the opened file is `keep_away_from`, it is closed untouched and the error is
/// "the output location must be different from the source archive". Anything but a regular
/// file is refused (a FIFO would block the writer), and so is a file with other names unless
/// appending: writing over a hard link changes the file it shares. A FIFO without a reader
/// fails the open at once. Other failures give the system's error text.
[[nodiscard]] std::expected<UniqueFd, std::string> open_output_descriptor(
    const std::filesystem::path& path, OutputMode mode, const std::optional<FileIdentity>& keep_away_from);

/// Whether a file may be moved over `path`: nothing is there, or a regular file that is not
/// `keep_away_from` (a link to the archive gives the same refusal text as above). A folder gives
/// the system's text for one ("Is a directory"); a symbolic link, a device, a FIFO or a socket
/// gives "the output file is not a regular file": replacing it would break whatever the user
/// keeps there, and it was never ours.
[[nodiscard]] std::expected<void, std::string> check_replaceable(const std::filesystem::path& path,
                                                                 const std::optional<FileIdentity>& keep_away_from);

}  // namespace archive
