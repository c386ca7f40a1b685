// output_descriptor.cpp - open without truncating, compare identities, then truncate.
#include "io/output_descriptor.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive/export/output_location.hpp"
#include "archive/export/partial_file.hpp"

namespace archive {

namespace {

constexpr std::string_view kNotARegularFile = "the output file is not a regular file";

}  // namespace

std::expected<UniqueFd, std::string> open_output_descriptor(const std::filesystem::path& path, OutputMode mode,
                                                            const std::optional<FileIdentity>& keep_away_from) {
  // O_NONBLOCK: a FIFO under the name fails the checks below at once instead of waiting for a
  // reader in open. No O_TRUNC: the file is emptied only once it is known to be safe to empty.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW |
                    (mode == OutputMode::Append ? O_APPEND : 0) | (mode == OutputMode::CreateNew ? O_EXCL : 0);
  UniqueFd fd(::open(path.c_str(), flags, 0666));
  if (!fd.is_open()) return std::unexpected(system_error_text(errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return std::unexpected(system_error_text(errno));
  const FileIdentity opened{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  if (keep_away_from && opened == *keep_away_from) return std::unexpected(std::string(kSameAsSourceArchive));
  // A name of our own (a partial file, a file written in place) must be a plain file of its
  // own: writing from the start into a file with other names would change those as well.
  if (!S_ISREG(status.st_mode)) return std::unexpected(std::string(kNotARegularFile));
  if (mode != OutputMode::Append && status.st_nlink > 1) {
    return std::unexpected(std::string("the output file has other names (hard links)"));
  }
  const int file_flags = ::fcntl(fd.get(), F_GETFL);
  if (file_flags < 0 || ::fcntl(fd.get(), F_SETFL, file_flags & ~O_NONBLOCK) != 0) {
    return std::unexpected(system_error_text(errno));
  }
  if (mode == OutputMode::Truncate && status.st_size > 0 && ::ftruncate(fd.get(), 0) != 0)
    return std::unexpected(system_error_text(errno));
  return fd;
}

std::expected<void, std::string> check_replaceable(const std::filesystem::path& path,
                                                   const std::optional<FileIdentity>& keep_away_from) {
  // One look at the name for the usual answer, nothing there; only a link is followed, to
  // tell a link to the archive by its own text.
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(system_error_text(errno));
  }
  const std::optional<FileIdentity> identity =
      S_ISLNK(status.st_mode)
          ? file_identity(path)
          : FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  if (keep_away_from && identity == keep_away_from) return std::unexpected(std::string(kSameAsSourceArchive));
  if (S_ISDIR(status.st_mode)) return std::unexpected(system_error_text(EISDIR));
  if (!S_ISREG(status.st_mode)) return std::unexpected(std::string(kNotARegularFile));
  return {};
}

std::expected<void, std::string> rename_into_place(const std::filesystem::path& from, const std::filesystem::path& to,
                                                   const std::optional<FileIdentity>& keep_away_from) {
  // The usual case, nothing under the name yet, in one step that cannot replace anything put
  // there meanwhile; only a name already taken (or a file system without the flag) needs the
  // look at what is there.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) return std::unexpected(system_error_text(errno));
  if (auto replaceable = check_replaceable(to, keep_away_from); !replaceable) return replaceable;
  if (std::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(system_error_text(errno));
  return {};
}

}  // namespace archive
