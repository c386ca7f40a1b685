// detail_file.cpp - buffered appending to one detail file with a sticky first failure.
#include "ledger/detail_file.hpp"

#include "io/output_descriptor.hpp"

#include <cerrno>

#include <unistd.h>

namespace archive {

std::expected<DetailFile, std::string> DetailFile::create(const std::filesystem::path& path,
                                                          const std::optional<FileIdentity>& keep_away_from) {
  auto fd = open_output_descriptor(path, OutputMode::Truncate, keep_away_from, LinkRule::Follow);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return DetailFile(std::move(*fd));
}

DetailFile::DetailFile(UniqueFd fd) : fd_(std::move(fd)) { buffer_.reserve(kBufferSize); }

DetailFile::~DetailFile() { close(); }

void DetailFile::close() {
  if (!fd_.is_open()) return;
  static_cast<void>(flush());
  static_cast<void>(fd_.close());
}

std::expected<void, std::string> DetailFile::append(std::string_view bytes) {
  if (failed_ || !fd_.is_open()) return {};
  if (bytes.size() > kBufferSize - buffer_.size()) {
    if (auto flushed = flush(); !flushed) return flushed;
    if (bytes.size() >= kBufferSize) return write_through(bytes);
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  return {};
}

std::expected<void, std::string> DetailFile::flush() {
  if (failed_ || !fd_.is_open() || buffer_.empty()) return {};
  auto written = write_through(std::string_view(buffer_.data(), buffer_.size()));
  buffer_.clear();
  return written;
}

std::expected<void, std::string> DetailFile::write_through(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed_ = true;
      return std::unexpected(written < 0 ? system_error_text(errno) : std::string("failed to write whole buffer"));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace archive
