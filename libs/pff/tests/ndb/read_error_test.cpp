// read_error_test.cpp - the class of every read error: a block the index lacks is NotPresent,
// bytes that make no sense are Damage, and a read the system fails (a failed or short read of
// bytes inside the file as it was at open) is Io, which ends walks and is never recorded as a
// problem.
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "ndb/pst_file_internals.hpp"
#include "ndb_test_support.hpp"

namespace {

using pff::detail::PstFileInternals;

using ndb_test::numbered_bytes;
using ::testing::IsEmpty;

constexpr const char* kDiskFailure = "Input/output error";

/// A node B-tree of several pages over a few data blocks, written to a temporary file that the
/// test may change after the open.
struct WrittenArchive {
  pst_writer::TempFile temp;
  std::vector<pff::Bid> blocks;
};

/// `filler_blocks` blocks of 8,000 bytes that no node uses lie between the data blocks and the
/// B-tree pages, so that many of them put the data blocks beyond the reach of what reading the
/// pages leaves in the read-ahead windows.
WrittenArchive written_archive(std::uint8_t filler_blocks = 0) {
  pst_writer::ArchiveBuilder builder({.node_tree = {.leaf_entries = 2, .intermediate_entries = 2}});
  std::vector<pff::Bid> blocks;
  for (std::uint8_t i = 0; i < 4; ++i) blocks.push_back(builder.add_data(numbered_bytes(300, i)));
  for (std::uint8_t i = 0; i < filler_blocks; ++i) static_cast<void>(builder.add_data(numbered_bytes(8'000, i)));
  for (std::uint32_t i = 0; i < 8; ++i) {
    builder.add_node({.nid = pst_writer::make_nid(0x04, 0x100 + i), .bid_data = blocks[i % 4], .nid_parent = 0x122});
  }
  auto temp = builder.build().write_temp_file();
  if (!temp) throw std::runtime_error(temp.error());
  return {std::move(*temp), std::move(blocks)};
}

TEST(ReadErrorKind, NamesItsClasses) {
  EXPECT_EQ(pff::to_string(pff::ReadErrorKind::Io), "Io");
  EXPECT_EQ(pff::to_string(pff::ReadErrorKind::Damage), "Damage");
  EXPECT_EQ(pff::to_string(pff::ReadErrorKind::NotPresent), "NotPresent");
}

TEST(ReadError, FileFaultsAreDamageOrNotPresent) {
  WrittenArchive archive = written_archive();
  auto file = pff::PstFile::open(archive.temp.path());
  ASSERT_TRUE(file);
  EXPECT_EQ(file->read_block(0x7770).error(), pff::ReadError::not_present("block 30576 is not in the block index"));
  EXPECT_EQ(PstFileInternals::read_page(*file, 0x10, file->file_size()).error().kind, pff::ReadErrorKind::Damage);
  EXPECT_EQ(PstFileInternals::read_page(*file, 0x10, 512).error().kind,
            pff::ReadErrorKind::Damage);  // not a page there
}

TEST(ReadError, AFailingDiskEndsTheNodeScanAsAnIoError) {
  WrittenArchive archive = written_archive();
  // Fail the first read, then later ones, so the failure lands on the root and on pages below.
  for (std::uint64_t good_reads = 0; good_reads < 8; ++good_reads) {
    SCOPED_TRACE(good_reads);
    auto file = pff::PstFile::open(archive.temp.path());
    ASSERT_TRUE(file);
    const std::uint64_t problems_before = file->problems().total();
    file->fail_reads_after(good_reads);
    pff::NodeScan scan;
    const auto scanned = file->scan_nodes(scan);
    if (scanned) {
      EXPECT_EQ(scan.items.size(), 8u);  // enough good reads for the whole tree
      continue;
    }
    EXPECT_EQ(scanned.error(), pff::ReadError::io(kDiskFailure));
    EXPECT_LT(scan.items.size(), 8u);
    EXPECT_EQ(file->problems().total(), problems_before);
  }
}

TEST(ReadError, AFailingDiskFailsBlockReadsAndLeavesTheIndexUnbuilt) {
  WrittenArchive archive = written_archive();
  auto file = pff::PstFile::open(archive.temp.path());
  ASSERT_TRUE(file);
  file->fail_reads_after(0);
  EXPECT_EQ(file->read_block(archive.blocks[0]).error(), pff::ReadError::io(kDiskFailure));
  EXPECT_EQ(file->read_node_data(archive.blocks[1]).error().kind, pff::ReadErrorKind::Io);
  EXPECT_EQ(file->data_size(archive.blocks[1]).error().kind, pff::ReadErrorKind::Io);
  EXPECT_THAT(file->problems().texts(), IsEmpty());
  // Once the disk answers again the index is built whole and the blocks read.
  file->fail_reads_after(~std::uint64_t{0});
  EXPECT_EQ(file->block_index_size(), 4u);
  EXPECT_EQ(file->read_block(archive.blocks[0]), numbered_bytes(300, 0));
}

TEST(ReadError, AFileThatShrankAfterTheOpenIsAnIoErrorNotDamage) {
  constexpr std::uint8_t kFiller = 12;  // 96 KB
  WrittenArchive archive = written_archive(kFiller);
  auto file = pff::PstFile::open(archive.temp.path());
  ASSERT_TRUE(file);
  ASSERT_EQ(file->block_index_size(), 4u + kFiller);
  // The system now returns fewer bytes than the file had at open: a short read.
  ASSERT_EQ(::truncate(archive.temp.path().c_str(), 0), 0);
  const auto block = file->read_block(archive.blocks[0]);
  ASSERT_FALSE(block.has_value());
  EXPECT_EQ(block.error(), pff::ReadError::io("unexpected end of file"));
  // The B-tree pages may still be held by the read-ahead windows, which then serve them; what
  // must come from the shrunken file fails as I/O, never as damage.
  pff::NodeScan scan;
  if (const auto scanned = file->scan_nodes(scan); !scanned) {
    EXPECT_EQ(scanned.error().kind, pff::ReadErrorKind::Io);
  }
  EXPECT_THAT(file->problems().texts(), IsEmpty());
}

}  // namespace
