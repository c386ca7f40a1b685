// buffered_file_sink.cpp - the buffered file writer behind single saves and extracted files.
#include "archive/io/buffered_file_sink.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "io/early_disk_flush.hpp"
#include "io/output_descriptor.hpp"

namespace archive {
namespace {

WriteError error_from_errno(std::string_view what, int error_number) {
  const auto kind = error_number == EINTR ? WriteErrorKind::Interrupted : WriteErrorKind::Other;
  return WriteError{kind, std::string(what) + ": " + std::strerror(error_number)};
}

}  // namespace

std::expected<std::unique_ptr<BufferedFileSink>, WriteError> BufferedFileSink::create(
    const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error_number = errno;
    return std::unexpected(error_from_errno("cannot create " + path.string(), error_number));
  }
  return adopt(fd);
}

std::expected<std::unique_ptr<BufferedFileSink>, WriteError> BufferedFileSink::adopt(int fd) {
  return adopt(fd, OutputOptions{});
}

std::expected<std::unique_ptr<BufferedFileSink>, WriteError> BufferedFileSink::adopt(int fd,
                                                                                     const OutputOptions& options) {
  errno = 0;
  FileHandle file(::fdopen(fd, "wb"));
  if (!file) {
    const int error_number = errno;
    static_cast<void>(::close(fd));
    return std::unexpected(error_from_errno("cannot write to the file", error_number));
  }
  // The sink keeps its own buffer; a second one inside stdio would only copy the bytes again.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return std::unique_ptr<BufferedFileSink>(new BufferedFileSink(std::move(file), options));
}

BufferedFileSink::BufferedFileSink(FileHandle file, const OutputOptions& options)
    : file_(std::move(file)),
      buffer_(std::max(options.buffer_size, kBufferSize)),
      start_writeback_every_(options.start_writeback_every),
      early_flush_(options.early_flush) {}

std::expected<std::unique_ptr<BufferedFileSink>, WriteError> BufferedFileSink::create(const std::filesystem::path& path,
                                                                                      const OutputOptions& options) {
  const OutputMode mode = options.append ? OutputMode::Append : OutputMode::Truncate;
  auto fd = open_output_descriptor(path, mode, options.keep_away_from);
  if (!fd) return std::unexpected(WriteError{WriteErrorKind::Other, std::move(fd.error())});
  // An appending descriptor keeps O_APPEND under the stream, so every write lands at the end.
  return adopt(fd->release(), options);
}

BufferedFileSink::~BufferedFileSink() {
  if (file_) (void)flush();
}

std::expected<std::size_t, WriteError> BufferedFileSink::write_to_file(std::span<const std::uint8_t> bytes) {
  if (!file_) return std::unexpected(WriteError{WriteErrorKind::Other, "file is already closed"});
  errno = 0;
  const std::size_t taken = std::fwrite(bytes.data(), 1, bytes.size(), file_.get());
  if (taken == 0 && !bytes.empty()) {
    const int error_number = errno;
    std::clearerr(file_.get());
    if (error_number == 0) return std::size_t{0};
    return std::unexpected(error_from_errno("write failed", error_number));
  }
  std::clearerr(file_.get());
  start_writeback_when_due(taken);
  if (early_flush_ != nullptr) early_flush_->written(::fileno(file_.get()), taken);
  return taken;
}

void BufferedFileSink::start_writeback_when_due(std::size_t written) {
  if (start_writeback_every_ == 0) return;
  written_since_writeback_ += written;
  if (written_since_writeback_ < start_writeback_every_) return;
  written_since_writeback_ = 0;
  // Only a request to start: a failure to write shows at the forced write that follows, so
  // the answer is not needed here.
  static_cast<void>(::sync_file_range(::fileno(file_.get()), 0, 0, SYNC_FILE_RANGE_WRITE));
}

std::expected<void, WriteError> BufferedFileSink::flush() {
  std::size_t written = 0;
  std::expected<void, WriteError> result;
  while (written < buffered_) {
    auto taken = write_to_file(std::span(buffer_).subspan(written, buffered_ - written));
    if (!taken) {
      if (taken.error().kind == WriteErrorKind::Interrupted) continue;
      result = std::unexpected(taken.error());
      break;
    }
    if (*taken == 0) {
      result = std::unexpected(WriteError{WriteErrorKind::WriteZero, "failed to write the buffered data"});
      break;
    }
    written += *taken;
  }
  // Whatever was not written moves to the front, so a later flush can try again.
  std::memmove(buffer_.data(), buffer_.data() + written, buffered_ - written);
  buffered_ -= written;
  return result;
}

std::expected<std::size_t, WriteError> BufferedFileSink::write(std::span<const std::uint8_t> bytes) {
  if (!file_) return std::unexpected(WriteError{WriteErrorKind::Other, "file is already closed"});
  if (bytes.size() <= buffer_.size() - buffered_) {
    std::memcpy(buffer_.data() + buffered_, bytes.data(), bytes.size());
    buffered_ += bytes.size();
    return bytes.size();
  }
  if (auto flushed = flush(); !flushed) return std::unexpected(flushed.error());
  if (bytes.size() >= buffer_.size()) return write_to_file(bytes);
  std::memcpy(buffer_.data(), bytes.data(), bytes.size());
  buffered_ = bytes.size();
  return bytes.size();
}

std::expected<void, WriteError> BufferedFileSink::sync() {
  if (!file_) return std::unexpected(WriteError{WriteErrorKind::Other, "file is already closed"});
  if (auto flushed = flush(); !flushed) return flushed;
  while (::fsync(::fileno(file_.get())) != 0) {
    if (errno != EINTR) return std::unexpected(error_from_errno("sync failed", errno));
  }
  return {};
}

std::expected<void, WriteError> BufferedFileSink::close() {
  if (!file_) return std::unexpected(WriteError{WriteErrorKind::Other, "file is already closed"});
  auto flushed = flush();
  errno = 0;
  const int closed = std::fclose(file_.release());
  const int error_number = errno;
  buffered_ = 0;
  if (!flushed) return flushed;
  if (closed != 0) return std::unexpected(error_from_errno("close failed", error_number));
  return {};
}

}  // namespace archive
