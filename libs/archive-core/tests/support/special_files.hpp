// special_files.hpp - devices, FIFOs and sockets planted in a test's own folder, and which file
// system object a name holds, to prove that a run neither wrote through nor replaced it.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace archive::testing {

/// A character device with the null device's numbers at `path` (harmless if it were ever
/// written), or why the system does not allow one (mknod needs a privilege).
[[nodiscard]] std::expected<void, std::string> make_null_device(const std::filesystem::path& path);

/// A FIFO at `path`; the system's text on failure.
[[nodiscard]] std::expected<void, std::string> make_fifo(const std::filesystem::path& path);

/// A bound Unix socket's file at `path` (made under a short name and moved there: a socket's
/// address holds only 108 bytes); the system's text on failure.
[[nodiscard]] std::expected<void, std::string> make_socket_file(const std::filesystem::path& path);

/// The object a name holds itself (a link not followed): its inode and file type.
struct ObjectAtName {
  ino_t inode = 0;
  mode_t type = 0;
  friend bool operator==(const ObjectAtName&, const ObjectAtName&) = default;
};

/// What `path` holds, or nothing when nothing is there.
[[nodiscard]] std::optional<ObjectAtName> object_at(const std::filesystem::path& path);

}  // namespace archive::testing
