// archive_output.cpp - in-memory and streamed archive output.
#include "pst_writer/archive_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pst_writer {
namespace {

// Large enough that a gigabyte goes out in a few hundred writes.
constexpr std::size_t kFlushThreshold = std::size_t{8} << 20;

}  // namespace

ArchiveOutput ArchiveOutput::in_memory() { return ArchiveOutput(-1); }

std::expected<ArchiveOutput, std::string> ArchiveOutput::to_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected("cannot create " + path.string() + ": " + std::strerror(errno));
  ArchiveOutput output(fd);
  output.buffer_.reserve(kFlushThreshold + (std::size_t{1} << 16));
  return output;
}

ArchiveOutput::ArchiveOutput(ArchiveOutput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      flushed_(other.flushed_),
      buffer_(std::move(other.buffer_)),
      error_(std::move(other.error_)) {}

ArchiveOutput& ArchiveOutput::operator=(ArchiveOutput&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    flushed_ = other.flushed_;
    buffer_ = std::move(other.buffer_);
    error_ = std::move(other.error_);
  }
  return *this;
}

ArchiveOutput::~ArchiveOutput() {
  if (fd_ >= 0) ::close(fd_);
}

void ArchiveOutput::pad_to(std::uint64_t alignment) {
  buffer_.resize(static_cast<std::size_t>(round_up(position(), alignment) - flushed_), 0);
}

void ArchiveOutput::fail(const std::string& what) {
  if (error_.empty()) error_ = what + ": " + std::strerror(errno);
}

void ArchiveOutput::flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t wrote =
        ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done, static_cast<off_t>(flushed_ + done));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      fail("write failed");
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  flushed_ += buffer_.size();
  buffer_.clear();
}

void ArchiveOutput::commit() {
  if (fd_ >= 0 && buffer_.size() >= kFlushThreshold) flush();
}

void ArchiveOutput::write_at(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  // Whatever part lies in the pending buffer is patched there, the rest in the file.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint64_t at = offset + i;
    if (at >= flushed_) {
      const auto in_buffer = static_cast<std::size_t>(at - flushed_);
      if (in_buffer >= buffer_.size()) buffer_.resize(in_buffer + 1, 0);
      buffer_[in_buffer] = bytes[i];
      continue;
    }
    const std::size_t run = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - i, flushed_ - at));
    if (::pwrite(fd_, bytes.data() + i, run, static_cast<off_t>(at)) != static_cast<ssize_t>(run)) {
      fail("write failed");
    }
    i += run - 1;
  }
}

std::expected<void, std::string> ArchiveOutput::finish() {
  if (fd_ >= 0) {
    flush();
    if (::close(fd_) != 0) fail("close failed");
    fd_ = -1;
  }
  if (!error_.empty()) return std::unexpected(error_);
  return {};
}

}  // namespace pst_writer
