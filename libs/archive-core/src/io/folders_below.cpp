// folders_below.cpp - mkdirat and openat, one level at a time.
#include "io/folders_below.hpp"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "export/unique_fd.hpp"

namespace archive {

namespace {

// O_NONBLOCK: a FIFO under a name fails O_DIRECTORY at once, never waits for a writer.
constexpr int kEnterFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

// With O_DIRECTORY a link fails as ENOTDIR, like a file; it is told apart and reported with
// ELOOP, as every output name of ours that is a link is.
int refusal_of(int folder, const std::filesystem::path& name, int open_error) {
  struct stat status {};
  if (open_error == ENOTDIR && ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(status.st_mode)) {
    return ELOOP;
  }
  return open_error;
}

}  // namespace

std::expected<void, std::string> make_folders_below(const std::filesystem::path& base,
                                                    const std::filesystem::path& below) {
  UniqueFd folder(::open(base.c_str(), kEnterFlags));
  if (!folder.is_open()) return std::unexpected(system_error_text(errno));
  for (const std::filesystem::path& component : below) {
    if (component.empty() || component == ".") continue;
    // Our own names never climb; a ".." here would be a fault of the caller, not a folder.
    if (component == ".." || component.has_root_path()) return std::unexpected(system_error_text(EINVAL));
    if (::mkdirat(folder.get(), component.c_str(), 0777) != 0 && errno != EEXIST) {
      return std::unexpected(system_error_text(errno));
    }
    // An existing link (even one to a folder) fails here and is never entered.
    UniqueFd inner(::openat(folder.get(), component.c_str(), kEnterFlags | O_NOFOLLOW));
    if (!inner.is_open()) return std::unexpected(system_error_text(refusal_of(folder.get(), component, errno)));
    folder = std::move(inner);
  }
  return {};
}

}  // namespace archive
