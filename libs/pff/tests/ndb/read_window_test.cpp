// read_window_test.cpp - the read-ahead windows hand out the file's own bytes whatever the order
// of the reads: forward, back from the last block of an item to its first, item after item, at
// the end of the file and larger than a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ndb/file_handle.hpp"
#include "pst_writer/temp_file.hpp"

namespace {

using pff::detail::FileHandle;
using pff::detail::ReadWindow;

constexpr std::size_t kFileSize = 1024 * 1024 + 333;

std::vector<std::uint8_t> file_bytes() {
  std::vector<std::uint8_t> bytes(kFileSize);
  std::uint32_t state = 0x9E3779B9u;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

struct Read {
  std::uint64_t offset;
  std::size_t size;
};

class ReadWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto file = pst_writer::TempFile::with_contents(bytes_);
    ASSERT_TRUE(file) << file.error();
    file_.emplace(std::move(*file));
    auto handle = FileHandle::open_read_only(file_->path());
    ASSERT_TRUE(handle) << handle.error().to_string();
    handle_.emplace(std::move(*handle));
  }

  /// Every read of `reads` through one window pair gives the file's bytes at its offset.
  void expect_file_bytes(const std::vector<Read>& reads) {
    ReadWindow window;
    for (const Read& read : reads) {
      auto view = window.view(*handle_, read.offset, read.size, kFileSize);
      ASSERT_TRUE(view) << read.offset << "+" << read.size << ": " << view.error();
      ASSERT_EQ(view->size(), read.size);
      ASSERT_TRUE(std::equal(view->begin(), view->end(), bytes_.begin() + static_cast<std::ptrdiff_t>(read.offset)))
          << read.offset << "+" << read.size;
    }
  }

  const std::vector<std::uint8_t> bytes_ = file_bytes();
  std::optional<pst_writer::TempFile> file_;
  std::optional<FileHandle> handle_;
};

TEST_F(ReadWindowTest, OrdersOfReadsAllGiveTheFilesBytes) {
  std::vector<Read> forward;
  for (std::uint64_t at = 0; at + 700 < kFileSize; at += 1000) forward.push_back({at, 700});
  // Each item read from its last block back to its first, item after item up the file.
  std::vector<Read> items;
  for (std::uint64_t at = 4096; at + 1500 < kFileSize; at += 1472) {
    items.push_back({at + 960, 512});
    items.push_back({at + 832, 128});
    items.push_back({at, 832});
  }
  std::vector<Read> backward;
  for (std::uint64_t at = kFileSize - 300; at >= 3001; at -= 3001) backward.push_back({at, 300});
  std::vector<Read> edges{{0, 1},       {kFileSize - 1, 1}, {kFileSize - 70'000, 70'000},
                          {5, 200'000}, {0, kFileSize},     {kFileSize - 1, 1},
                          {65'536, 10}, {65'530, 10},       {65'500, 100},
                          {1, 65'535}};
  for (const std::vector<Read>& reads : {forward, items, backward, edges}) expect_file_bytes(reads);
}

TEST_F(ReadWindowTest, RandomReadsGiveTheFilesBytes) {
  std::mt19937_64 random(20261216);
  std::vector<Read> reads;
  for (int i = 0; i < 20'000; ++i) {
    const std::size_t size = 1 + random() % (i % 50 == 0 ? 150'000 : 4'000);
    const std::uint64_t offset = random() % (kFileSize - size + 1);
    reads.push_back({offset, size});
    // Often the next read lies just below or just above this one, as a node's blocks do.
    if (random() % 2 == 0 && offset > 2'000) reads.push_back({offset - 1 - random() % 2'000, 1 + random() % 900});
  }
  expect_file_bytes(reads);
}

// A node's blocks are written before the block that lists them, so an item is read from its
// last block back to its first; the next item's blocks follow. The windows then keep both
// neighbourhoods, and item after item needs no new read until a window's end is reached.
TEST_F(ReadWindowTest, ItemsReadBackToFrontStayInTheWindows) {
  ReadWindow window;
  constexpr std::uint64_t kItem = 1472;
  int misses = 0;
  for (std::uint64_t at = 200'000; at < 200'000 + 40 * kItem; at += kItem) {
    for (const Read read : {Read{at + 960, 512}, Read{at + 832, 128}, Read{at, 832}}) {
      if (!window.holds(read.offset, read.size)) ++misses;
      ASSERT_TRUE(window.view(*handle_, read.offset, read.size, kFileSize));
    }
  }
  // 40 items lie within one window's reach: the first item's two reads (its last block, then
  // the bytes before it) and no more.
  EXPECT_LE(misses, 2);
}

// Items of about 9.5 KB one after another up the file, each read from its listing block down to
// its data blocks and back, as an export of a folder stored in order reads them. Blocks often
// straddle a window's end: the window filled above it must hold them too, or each step up the
// file reads a window twice.
TEST_F(ReadWindowTest, AScanUpTheFileReadsEachWindowOnce) {
  ReadWindow window;
  constexpr std::uint64_t kItem = 9'536;
  constexpr std::uint64_t kFirst = 100'000;
  constexpr std::uint64_t kItems = 80;
  int misses = 0;
  for (std::uint64_t at = kFirst; at < kFirst + kItems * kItem; at += kItem) {
    for (const Read read : {Read{at + 9'024, 512}, Read{at + 8'896, 128}, Read{at + 8'320, 64}, Read{at, 4'160},
                            Read{at + 4'160, 4'160}, Read{at + 8'896, 128}, Read{at + 8'384, 512}}) {
      if (!window.holds(read.offset, read.size)) ++misses;
      auto view = window.view(*handle_, read.offset, read.size, kFileSize);
      ASSERT_TRUE(view) << view.error();
      ASSERT_TRUE(std::equal(view->begin(), view->end(), bytes_.begin() + static_cast<std::ptrdiff_t>(read.offset)));
    }
  }
  // 763 KB: the first item's three reads (a small far window, the bytes below it, the next
  // item above it), then one for each 64 KiB window, which reaches back a block's length into
  // the one before.
  constexpr std::uint64_t kSpan = kItems * kItem;
  EXPECT_LE(misses, static_cast<int>(kSpan / (ReadWindow::kSize - 4'160)) + 3);
}

// The items of one folder may lie far apart, each read from its last block back to its first.
// After the first item shows that a full window serves nothing else, each item costs one read,
// not one for its last block and one for the blocks below it; a return to reads that lie close
// together gets the full windows back.
TEST_F(ReadWindowTest, ItemsFarApartCostOneReadEach) {
  ReadWindow window;
  constexpr std::uint64_t kApart = 150'000;
  int misses = 0;
  for (std::uint64_t at = 4'096; at + 2'000 < kFileSize; at += kApart) {
    for (const Read read : {Read{at + 960, 512}, Read{at + 832, 128}, Read{at, 832}}) {
      if (!window.holds(read.offset, read.size)) ++misses;
      ASSERT_TRUE(window.view(*handle_, read.offset, read.size, kFileSize));
    }
  }
  // Seven items: two reads for the first, one for each of the others.
  EXPECT_LE(misses, 8);
  int close_misses = 0;
  for (std::uint64_t at = 20'000; at < 20'000 + 40 * 1'472; at += 1'472) {
    for (const Read read : {Read{at + 960, 512}, Read{at + 832, 128}, Read{at, 832}}) {
      if (!window.holds(read.offset, read.size)) ++close_misses;
      ASSERT_TRUE(window.view(*handle_, read.offset, read.size, kFileSize));
    }
  }
  EXPECT_LE(close_misses, 4);
}

// Items far apart, each of several blocks read from its last back to its first: a far read
// takes the bytes that lead up to it, as many as the items read lately needed, so once the
// window has grown to an item's size each item costs one read, and no full window reads the
// bytes of other items. Smaller items then make the windows smaller again.
TEST_F(ReadWindowTest, FarItemsTakeWindowsSizedToThem) {
  ReadWindow window;
  constexpr std::uint64_t kApart = 100'000;
  // An item of about 10 KB: its listing block, two small ones below, two data blocks below them.
  const auto item_reads = [](std::uint64_t top) {
    return std::vector<Read>{
        {top, 512}, {top - 128, 128}, {top - 704, 576}, {top - 4'864, 4'160}, {top - 9'024, 4'160}};
  };
  int misses = 0;
  int items = 0;
  std::uint64_t top = 20'000;
  for (; top + 512 < kFileSize; top += kApart, ++items) {
    for (const Read read : item_reads(top)) {
      if (!window.holds(read.offset, read.size)) ++misses;
      ASSERT_TRUE(window.view(*handle_, read.offset, read.size, kFileSize));
    }
    EXPECT_FALSE(window.holds(top - 40'000, 1)) << "item " << items << ": a window much larger than the item";
  }
  // The first item teaches the window its size (a read below the small window, and one more);
  // every later item is one read.
  EXPECT_GT(items, 8);
  EXPECT_LE(misses, items + 2);

  // Small items far apart: the windows shrink back to the least a far read takes.
  for (top = 30'000; top + 512 < kFileSize; top += kApart) {
    for (const Read read : {Read{top, 512}, Read{top - 128, 128}, Read{top - 960, 832}}) {
      ASSERT_TRUE(window.view(*handle_, read.offset, read.size, kFileSize));
    }
  }
  top -= kApart;
  EXPECT_TRUE(window.holds(top + 512 - ReadWindow::kScatteredSize, 1));
  EXPECT_FALSE(window.holds(top + 512 - 2 * ReadWindow::kScatteredSize, 1));
}

// A listing reads one block of each item of a folder spread over the file. Once small windows
// have served one read each a few times in a row, a read takes its own bytes alone (the bytes
// before it would go unread); items that need more than one block bring the small windows back.
TEST_F(ReadWindowTest, FarReadsOfOneBlockEachReadThatBlockAlone) {
  ReadWindow window;
  constexpr std::size_t kBlock = 512;
  // Each read lies more than a window's reach beyond the one before: two full windows, then
  // small ones, then the blocks alone.
  constexpr std::uint64_t kApart = 70'000;
  constexpr unsigned kFar = ReadWindow::kLoneViewsBeforeExact + 4;
  const auto far_read = [](unsigned i) -> std::uint64_t {
    return i < 2 ? 10'000 + 150'000 * i : 310'000 + (i - 2) * kApart;
  };
  std::uint64_t at = 0;
  for (unsigned i = 0; i < kFar; ++i) {
    at = far_read(i);
    SCOPED_TRACE(i);
    auto view = window.view(*handle_, at, kBlock, kFileSize);
    ASSERT_TRUE(view) << view.error();
    ASSERT_TRUE(std::equal(view->begin(), view->end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at)));
    if (i == 2) {
      EXPECT_TRUE(window.holds(at + kBlock - ReadWindow::kScatteredSize, 1)) << "a small window, ending at the read";
    }
  }
  EXPECT_TRUE(window.holds(at, kBlock));
  EXPECT_FALSE(window.holds(at - 1, 1));
  EXPECT_FALSE(window.holds(at + kBlock, 1));

  // Items far apart again, each read from its last block back to its first: after the first,
  // one read each.
  int misses = 0;
  int items = 0;
  for (at += kApart; at + 2'000 < kFileSize; at += kApart, ++items) {
    for (const Read read : {Read{at + 960, 512}, Read{at + 832, 128}, Read{at, 832}}) {
      if (!window.holds(read.offset, read.size)) ++misses;
      auto view = window.view(*handle_, read.offset, read.size, kFileSize);
      ASSERT_TRUE(view) << view.error();
      ASSERT_TRUE(std::equal(view->begin(), view->end(), bytes_.begin() + static_cast<std::ptrdiff_t>(read.offset)));
    }
  }
  // Two reads for the first, one for each of the others.
  EXPECT_GT(items, 4);
  EXPECT_LE(misses, items + 1);
}

TEST_F(ReadWindowTest, AReadPastTheEndIsAnError) {
  ReadWindow window;
  ASSERT_TRUE(window.view(*handle_, kFileSize - 10, 10, kFileSize));
  EXPECT_FALSE(window.view(*handle_, kFileSize - 10, 11, kFileSize));
  EXPECT_FALSE(window.view(*handle_, kFileSize, 1, kFileSize));
  EXPECT_FALSE(window.view(*handle_, kFileSize + 100, 1, kFileSize));
  // A window below the one holding the end still gives the bytes asked for.
  auto below = window.view(*handle_, kFileSize - 2'000, 100, kFileSize);
  ASSERT_TRUE(below);
  EXPECT_TRUE(
      std::equal(below->begin(), below->end(), bytes_.begin() + static_cast<std::ptrdiff_t>(kFileSize - 2'000)));
}

}  // namespace
