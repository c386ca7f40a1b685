// file_identity.cpp - realpath and stat behind canonical paths and the same-file test.
#include "save/file_identity.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace service {
namespace {

struct FreeDeleter {
  void operator()(char* text) const noexcept { std::free(text); }
};

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

std::expected<std::filesystem::path, std::error_code> canonicalize_simplified(const std::filesystem::path& path) {
  // realpath allocates the result itself, so no length limit of ours can cut it short.
  const std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) return std::unexpected(last_error());
  return std::filesystem::path(resolved.get());
}

std::expected<bool, std::error_code> same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {};
  if (::stat(a.c_str(), &first) != 0) return std::unexpected(last_error());
  struct stat second {};
  if (::stat(b.c_str(), &second) != 0) return std::unexpected(last_error());
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace service
