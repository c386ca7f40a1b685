// early_disk_flush_test.cpp - the flushes a file's writer asks for on the way: on a descriptor of
// their own for the very file, one at a time, never holding the writer up.
#include "io/early_disk_flush.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "archive/io/buffered_file_sink.hpp"

#include "scratch_folder.hpp"

namespace archive {
namespace {

using testing::read_file;
using testing::ScratchFolder;

constexpr auto kWaitLimit = std::chrono::seconds(10);

/// What the flushing thread was handed, and a gate that holds it inside a flush while closed.
class FlushWatch {
 public:
  struct Seen {
    ino_t inode = 0;
    int access = -1;
    int fd = -1;
  };

  EarlyDiskFlush::SyncFunction function() {
    return [this](int fd) {
      struct stat status {};
      static_cast<void>(::fstat(fd, &status));
      std::unique_lock lock(mutex_);
      seen_.push_back({status.st_ino, ::fcntl(fd, F_GETFL) & O_ACCMODE, fd});
      changed_.notify_all();
      changed_.wait_for(lock, kWaitLimit, [this] { return open_; });
      return 0;
    };
  }
  void close_gate() {
    const std::lock_guard lock(mutex_);
    open_ = false;
  }
  void open_gate() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  /// Waits (within the limit) until `count` flushes have started; what was seen by then.
  std::vector<Seen> wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, kWaitLimit, [&] { return seen_.size() >= count; });
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
  bool open_ = true;
};

ino_t inode_of(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(EarlyDiskFlush, FlushesTheWrittenFileOnAReadOnlyDescriptorOfItsOwnAndKeepsEveryByte) {
  ScratchFolder folder;
  const auto path = folder.path() / "out.mbox";
  FlushWatch watch;
  std::string expected;
  {
    EarlyDiskFlush flush(10'000, watch.function());
    auto file = BufferedFileSink::create(path, {.buffer_size = 4096, .early_flush = &flush});
    ASSERT_TRUE(file.has_value()) << file.error().message;
    const std::string piece(3'000, 'm');
    for (int i = 0; i < 4; ++i) {  // 12,000 bytes: one stretch passed
      ASSERT_TRUE((*file)->write_all(piece).has_value());
      expected += piece;
    }
    ASSERT_TRUE((*file)->flush().has_value());
    const auto seen = watch.wait_for(1);
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0].inode, inode_of(path));
    EXPECT_EQ(seen[0].access, O_RDONLY);
    ASSERT_TRUE((*file)->sync().has_value());
    ASSERT_TRUE((*file)->close().has_value());
  }
  EXPECT_EQ(read_file(path), expected);
}

TEST(EarlyDiskFlush, RunsOneFlushAtATimeWithoutHoldingTheWriterUp) {
  ScratchFolder folder;
  const auto path = folder.path() / "out.mbox";
  FlushWatch watch;
  watch.close_gate();  // the first flush stays under way until the gate opens
  EarlyDiskFlush flush(1'000, watch.function());
  auto file = BufferedFileSink::create(path, {.early_flush = &flush});
  ASSERT_TRUE(file.has_value()) << file.error().message;
  const std::string piece(BufferedFileSink::kBufferSize, 'x');  // each write reaches the file
  ASSERT_TRUE((*file)->write_all(piece).has_value());
  ASSERT_TRUE((*file)->flush().has_value());
  ASSERT_EQ(watch.wait_for(1).size(), 1U);

  // Many stretches written while the first flush is held: the writes return, no second starts.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE((*file)->write_all(piece).has_value());
  ASSERT_TRUE((*file)->flush().has_value());
  EXPECT_EQ(watch.wait_for(1).size(), 1U);

  // Once it is done, the bytes written meanwhile bring the next one with the next write.
  watch.open_gate();
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  std::vector<FlushWatch::Seen> seen;
  std::size_t small_writes = 0;
  while (seen.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE((*file)->write_all("y").has_value());
    ASSERT_TRUE((*file)->flush().has_value());
    ++small_writes;
    seen = watch.wait_for(1);
  }
  ASSERT_GE(seen.size(), 2U);
  EXPECT_EQ(seen[1].inode, inode_of(path));
  ASSERT_TRUE((*file)->close().has_value());
  EXPECT_EQ(read_file(path).size(), 21 * piece.size() + small_writes);
}

TEST(EarlyDiskFlush, AsksForNothingBeforeAWholeStretchIsWritten) {
  ScratchFolder folder;
  FlushWatch watch;
  {
    EarlyDiskFlush flush(1 << 20, watch.function());
    auto file = BufferedFileSink::create(folder.path() / "small.mbox", {.early_flush = &flush});
    ASSERT_TRUE(file.has_value()) << file.error().message;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE((*file)->write_all(std::string(1'000, 'z')).has_value());
    ASSERT_TRUE((*file)->close().has_value());
  }
  EXPECT_TRUE(watch.wait_for(0).empty());
}

}  // namespace
}  // namespace archive
