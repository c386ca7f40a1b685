// special_files.cpp - mknod, mkfifo, bind and lstat for the tests of planted names.
#include "special_files.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace archive::testing {

namespace {

std::unexpected<std::string> last_error() { return std::unexpected(std::system_category().message(errno)); }

}  // namespace

std::expected<void, std::string> make_null_device(const std::filesystem::path& path) {
  if (::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) != 0) return last_error();
  return {};
}

std::expected<void, std::string> make_fifo(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0600) != 0) return last_error();
  return {};
}

std::expected<void, std::string> make_socket_file(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return last_error();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "/tmp/quillmere-test-%d.sock",
                static_cast<int>(::getpid()));
  ::unlink(address.sun_path);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  const int bind_error = errno;
  ::close(fd);
  if (!bound) return std::unexpected(std::system_category().message(bind_error));
  if (::rename(address.sun_path, path.c_str()) != 0) {
    auto failed = last_error();
    ::unlink(address.sun_path);
    return failed;
  }
  return {};
}

std::optional<ObjectAtName> object_at(const std::filesystem::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return ObjectAtName{status.st_ino, static_cast<mode_t>(status.st_mode & S_IFMT)};
}

}  // namespace archive::testing
