// detail_file.cpp - buffered appending to one detail file with a sticky first failure.
#include "ledger/detail_file.hpp"

#include "archive/export/partial_file.hpp"
#include "io/output_descriptor.hpp"

#include <cerrno>

#include <unistd.h>

namespace archive {

std::expected<DetailFile, std::string> DetailFile::create(const std::filesystem::path& final_path,
                                                          const std::optional<FileIdentity>& keep_away_from) {
  std::filesystem::path partial = partial_path_for(final_path);
  auto fd = open_output_descriptor(partial, OutputMode::Truncate, keep_away_from);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return DetailFile(std::move(*fd), std::move(partial), final_path, keep_away_from);
}

DetailFile::DetailFile(UniqueFd fd, std::filesystem::path partial, std::filesystem::path final_path,
                       std::optional<FileIdentity> keep_away_from)
    : fd_(std::move(fd)),
      partial_(std::move(partial)),
      final_(std::move(final_path)),
      keep_away_from_(std::move(keep_away_from)) {
  buffer_.reserve(kBufferSize);
}

DetailFile::~DetailFile() { static_cast<void>(finish()); }

std::expected<void, std::string> DetailFile::finish() {
  if (!fd_.is_open()) return {};
  static_cast<void>(flush());
  const int sync_error = ::fsync(fd_.get()) == 0 ? 0 : errno;
  const int close_error = fd_.close();
  if (sync_error != 0) return std::unexpected(system_error_text(sync_error));
  if (close_error != 0) return std::unexpected(system_error_text(close_error));
  return rename_into_place(partial_, final_, keep_away_from_);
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
