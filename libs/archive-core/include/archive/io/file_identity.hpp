// file_identity.hpp - which file on disk a path or an open descriptor names, whatever its name.
//
// An export must never write into the archive it reads: not under the archive's own name, not
// through a hard link, and not under a partial name that happens to be the archive. Names
// prove nothing, so the writers compare the device and inode of what they are about to write
// with the archive's.
//
// The single saves have their own `service/save/file_identity.hpp`: they need the system's
// error when a path cannot be looked up (it becomes the user's message), where an export only
// needs to know whether a file is the archive.
//
//   const auto archive = archive::file_identity(source.path());
//   auto file = archive::BufferedFileSink::create(path, {.keep_away_from = archive});
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace archive {

/// archive::FileIdentity: the device and inode numbers of one file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// The identity of the file `path` names (links followed), or nothing when it cannot be
/// examined (it does not exist, say).
[[nodiscard]] std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

/// The identity of the file open as descriptor `fd`, or nothing when it cannot be examined.
[[nodiscard]] std::optional<FileIdentity> descriptor_identity(int fd);

}  // namespace archive
