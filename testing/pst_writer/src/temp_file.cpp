// temp_file.cpp - self-deleting temporary files.
#include "pst_writer/temp_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pst_writer {

std::expected<TempFile, std::string> TempFile::create(const std::string& stem) {
  std::error_code ec;
  const auto folder = std::filesystem::temp_directory_path(ec);
  if (ec) return std::unexpected("no temporary folder: " + ec.message());
  std::string name = (folder / (stem + "-XXXXXX.pst")).string();
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) return std::unexpected("cannot create a temporary file: " + std::string(std::strerror(errno)));
  ::close(fd);
  return TempFile(std::filesystem::path(pattern.data()));
}

std::expected<TempFile, std::string> TempFile::with_contents(std::span<const std::uint8_t> bytes,
                                                             const std::string& stem) {
  auto file = create(stem);
  if (!file) return file;
  std::FILE* out = std::fopen(file->path().c_str(), "wb");
  if (out == nullptr) return std::unexpected("cannot open " + file->path().string() + ": " + std::strerror(errno));
  const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  const bool closed = std::fclose(out) == 0;
  if (!wrote || !closed) return std::unexpected("cannot write " + file->path().string());
  return file;
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove(path_, ec);
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

TempFile::~TempFile() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove(path_, ec);
}

}  // namespace pst_writer
