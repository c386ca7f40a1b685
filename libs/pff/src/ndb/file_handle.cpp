// file_handle.cpp - positional reads with pread, so no shared file position is involved, and
// the read-ahead window in front of them.
#include "file_handle.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <system_error>

namespace pff::detail {
namespace {
std::string describe_errno(int error) { return std::generic_category().message(error); }
}  // namespace

std::expected<FileHandle, PstOpenError> FileHandle::open_read_only(const std::filesystem::path& path) {
  const auto system_error = [](int error) {
    return std::unexpected(PstOpenError{PstOpenError::Io{describe_errno(error)}});
  };
  int fd = -1;
  // Non-blocking, so that a FIFO without a writer (or a device) cannot hold the open; the file
  // type is checked on the descriptor itself before anything is read.
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return system_error(errno);
  FileHandle handle(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) return system_error(errno);
  if (S_ISDIR(info.st_mode)) return system_error(EISDIR);
  if (!S_ISREG(info.st_mode)) return std::unexpected(PstOpenError{PstOpenError::NotPst{}});
  // Reads of a regular file never wait anyway; the flag is cleared so nothing depends on it.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return system_error(errno);
  return handle;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<std::uint64_t, std::string> FileHandle::size() const {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return std::unexpected(describe_errno(errno));
  return static_cast<std::uint64_t>(info.st_size);
}

std::expected<std::size_t, std::string> FileHandle::read_some_at(std::uint64_t offset,
                                                                 std::span<std::uint8_t> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t position = offset + done;
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
      return std::unexpected(describe_errno(EINVAL));
    }
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(position));
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(describe_errno(errno));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::expected<void, std::string> FileHandle::read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
  auto got = read_some_at(offset, out);
  if (!got) return std::unexpected(got.error());
  if (*got < out.size()) return std::unexpected(std::string("unexpected end of file"));
  return {};
}

bool ReadWindow::near(std::uint64_t offset) const noexcept {
  for (const Window& window : windows_) {
    if (window.length == 0) continue;
    const std::uint64_t end = window.start + window.length;
    const bool below = offset < window.start && window.start - offset <= kSize;
    const bool above = offset >= end && offset - end <= kSize;
    if (below || above || window.holds(offset, 1)) return true;
  }
  return false;
}

std::expected<std::span<const std::uint8_t>, std::string> ReadWindow::view(const FileHandle& file, std::uint64_t offset,
                                                                           std::size_t size, std::uint64_t file_end) {
  overlap_ = std::max(overlap_, std::min(size, kMaxOverlap));
  if (!windows_[recent_].holds(offset, size)) {
    recent_ = 1 - recent_;
    Window& window = windows_[recent_];
    if (!window.holds(offset, size)) {
      const Window& other = windows_[1 - recent_];
      const bool close = near(offset);
      if (close) {
        // An item's blocks ran on below the far window its last block was read into: the
        // items are larger than that window, and the next ones get a larger one.
        if (other.far && offset < other.start && other.start - offset < far_reach_) {
          far_reach_ = std::min(kSize, 2 * far_reach_);
        }
        lone_views_ = 0;
      } else {
        if (window.length > 0 && window.views <= 1) {
          if (lone_views_ < kLoneViewsBeforeExact) ++lone_views_;
        } else {
          lone_views_ = 0;
        }
        // A far window of which the item read into it used less than a quarter: the items are
        // smaller than that window, and the next ones get a smaller one.
        if (window.far && window.views > 1 && window.start + window.length - window.lowest < window.length / 4) {
          far_reach_ = std::max(kScatteredSize, far_reach_ / 2);
        }
      }
      const std::uint64_t read_end =
          offset + std::min<std::uint64_t>(size, std::numeric_limits<std::uint64_t>::max() - offset);
      std::uint64_t start = offset;
      std::uint64_t end = std::max(file_end, offset);
      std::uint64_t reach = std::max<std::uint64_t>(kSize, size);
      if (!close) {
        // The bytes that lead up to the end of the read: a node's blocks are written before
        // the block that lists them, and that one is read first, so the window ends where the
        // read does and reaches back as far as the items read lately needed. Once windows
        // have served nothing but the read that filled them, time after time (a listing reads
        // one block of each item), the bytes before it go unread too.
        reach = lone_views_ >= kLoneViewsBeforeExact ? size : std::max<std::uint64_t>(far_reach_, size);
        start = read_end >= reach ? read_end - reach : 0;
      } else if (other.length > 0 && offset >= other.start + other.length &&
                 offset - (other.start + other.length) <= kSize) {
        // Just above the other window, this one goes on from where that one ends: the blocks
        // below the read (the rest of its item, written before the block read first) come with
        // it. It starts a block's length below that end, so that a block begun in the other
        // window and running past its end is held too: without that, a scan up the file read
        // every window twice, once here and once more from that block.
        start = other.start + other.length - std::min<std::uint64_t>(overlap_, other.length);
        reach = std::max<std::uint64_t>(reach, read_end - start);
      } else if (other.length > 0 && other.start > offset) {
        // Up to the end of the file, and not into the bytes the other window holds just ahead
        // (unless the read itself runs into them): a data tree's blocks followed by the tree
        // block are then read once, not twice.
        end = std::min(end, std::max(other.start, read_end));
        // Just below the other window, this one takes the bytes that lead up to it: an item
        // whose blocks are read from the last back to the first then costs one read, and the
        // other window keeps the bytes that the next item will ask for.
        if (end - offset < reach) start = end >= reach ? end - reach : 0;
      }
      const auto wanted = static_cast<std::size_t>(std::min(reach, end - start));
      // Grown once to the largest read asked for and kept, so refills neither allocate nor clear.
      if (window.bytes.size() < wanted) window.bytes.resize(wanted);
      window.start = start;
      window.length = 0;
      window.views = 0;
      window.far = !close;
      auto got = file.read_some_at(start, std::span<std::uint8_t>(window.bytes).first(wanted));
      if (!got) return std::unexpected(got.error());
      window.length = *got;
      window.lowest = start + window.length;
      if (!window.holds(offset, size)) return std::unexpected(std::string("unexpected end of file"));
    }
  }
  Window& window = windows_[recent_];
  ++window.views;
  window.lowest = std::min(window.lowest, offset);
  return std::span<const std::uint8_t>(window.bytes).subspan(static_cast<std::size_t>(offset - window.start), size);
}

}  // namespace pff::detail
