// partial_file.cpp - write, force to disk, close and rename: the one way a finished file lands.
#include "archive/export/partial_file.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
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

}  // namespace

std::filesystem::path partial_path_for(const std::filesystem::path& final_path) {
  std::filesystem::path partial = final_path;
  partial.replace_extension("partial");
  return partial;
}

std::expected<void, std::string> write_file_via_partial(const std::filesystem::path& final_path,
                                                        std::span<const std::uint8_t> bytes) {
  const std::filesystem::path partial = partial_path_for(final_path);
  // O_NOFOLLOW: a link planted under the partial name must not redirect the write elsewhere.
  UniqueFd file(::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!file.is_open()) return last_system_error();

  if (auto written = write_everything(file.get(), bytes); !written) return written;
  if (::fsync(file.get()) != 0) return last_system_error();
  if (const int close_error = file.close(); close_error != 0) {
    return std::unexpected(system_error_text(close_error));
  }
  if (std::rename(partial.c_str(), final_path.c_str()) != 0) return last_system_error();
  return {};
}

}  // namespace archive
