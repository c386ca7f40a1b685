// partial_file.cpp - write, force to disk, close and rename: the one way a finished file lands.
#include "archive/export/partial_file.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/unique_fd.hpp"

namespace archive {

namespace {

std::unexpected<std::string> last_system_error() { return std::unexpected(system_error_text(errno)); }

std::expected<void, std::string> write_everything(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_system_error();
    }
    if (written == 0) return std::unexpected(std::string("failed to write whole buffer"));
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

std::expected<UniqueFd, std::string> open_partial_descriptor(const std::filesystem::path& partial, PartialOpen mode) {
  // O_NOFOLLOW: a link planted under the partial name must not redirect the write elsewhere.
  // O_NONBLOCK: a FIFO under the name fails at once instead of waiting for a reader. No
  // O_TRUNC: the file is emptied only once it is known to be a regular file of its own.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  if (mode == PartialOpen::Exclusive) flags |= O_EXCL;
  UniqueFd file(::open(partial.c_str(), flags, 0666));
  if (!file.is_open()) return last_system_error();
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return last_system_error();
  if (!S_ISREG(status.st_mode)) return std::unexpected(std::string("the partial file is not a regular file"));
  if (status.st_nlink > 1) return std::unexpected(std::string("the partial file has other names (hard links)"));
  const int file_flags = ::fcntl(file.get(), F_GETFL);
  if (file_flags < 0 || ::fcntl(file.get(), F_SETFL, file_flags & ~O_NONBLOCK) != 0) return last_system_error();
  if (::ftruncate(file.get(), 0) != 0) return last_system_error();
  return file;
}

}  // namespace

std::expected<std::unique_ptr<BufferedFileSink>, std::string> open_partial_file(const std::filesystem::path& partial,
                                                                                PartialOpen mode) {
  auto file = open_partial_descriptor(partial, mode);
  if (!file) return std::unexpected(std::move(file.error()));
  auto sink = BufferedFileSink::adopt(file->release());
  if (!sink) return std::unexpected(std::move(sink.error().message));
  return std::move(*sink);
}

std::filesystem::path partial_path_for(const std::filesystem::path& final_path) {
  std::filesystem::path partial = final_path;
  partial.replace_extension("partial");
  return partial;
}

std::expected<void, std::string> write_file_via_partial(const std::filesystem::path& final_path,
                                                        std::span<const std::uint8_t> bytes) {
  const std::filesystem::path partial = partial_path_for(final_path);
  auto opened = open_partial_descriptor(partial, PartialOpen::Reuse);
  if (!opened) return std::unexpected(std::move(opened.error()));
  UniqueFd file = std::move(*opened);

  if (auto written = write_everything(file.get(), bytes); !written) return written;
  if (::fsync(file.get()) != 0) return last_system_error();
  if (const int close_error = file.close(); close_error != 0) {
    return std::unexpected(system_error_text(close_error));
  }
  if (std::rename(partial.c_str(), final_path.c_str()) != 0) return last_system_error();
  return {};
}

}  // namespace archive
