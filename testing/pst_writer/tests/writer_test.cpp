// writer_test.cpp - self-checks of the test PST writer that need no reader: ids, block and
// page bytes, the header, the layout map, and the streamed synthetic archive.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "pff/byte_cursor.hpp"
#include "pff/checksum.hpp"
#include "pff/pst_file.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/synthetic_archive.hpp"
#include "pst_writer/temp_file.hpp"

namespace {

using pst_writer::Bytes;

TEST(BidAllocator, DataAndInternalIdsShareOneCounter) {
  pst_writer::BidAllocator bids;
  std::set<pff::Bid> keys;
  for (int i = 0; i < 100; ++i) {
    const pff::Bid data = bids.next_data();
    const pff::Bid internal = bids.next_internal();
    EXPECT_EQ(data % 4, 0u);
    EXPECT_FALSE(pff::bid_is_internal(data));
    EXPECT_TRUE(pff::bid_is_internal(internal));
    EXPECT_EQ(internal & 1, 0u);
    EXPECT_TRUE(keys.insert(data >> 2).second);
    EXPECT_TRUE(keys.insert(internal >> 2).second);
  }
  EXPECT_EQ(pst_writer::make_nid(0x04, 0x10000), 0x200004u);
}

TEST(ArchiveBuilder, EveryChecksumAndTrailerIsRight) {
  for (const auto format : {pff::PstFormat::Unicode, pff::PstFormat::Unicode4k}) {
    SCOPED_TRACE(pff::format_label(format));
    pst_writer::ArchiveBuilder builder({.format = format,
                                        .crypt_byte = 1,
                                        .node_tree = {.leaf_entries = 2, .intermediate_entries = 2},
                                        .block_tree = {.leaf_entries = 3, .intermediate_entries = 2}});
    for (std::uint32_t i = 0; i < 7; ++i) {
      builder.add_node(
          {.nid = pst_writer::make_nid(4, 0x100 + i), .bid_data = builder.add_data(Bytes(9000 + i, 0x41))});
    }
    const pst_writer::FileImage image = builder.build();
    const auto bytes = image.bytes();
    const auto& pages = image.layout().pages();
    EXPECT_EQ(image.layout().file_size, bytes.size());

    EXPECT_EQ(pff::read_le_unchecked<std::uint32_t>(bytes, pff::header::kCrcPartial),
              pff::pst_checksum(bytes.subspan(8, 471)));
    EXPECT_EQ(pff::read_le_unchecked<std::uint32_t>(bytes, pff::header::kCrcFull),
              pff::pst_checksum(bytes.subspan(8, 516)));
    EXPECT_EQ(pff::read_le_unchecked<std::uint64_t>(bytes, pff::header::kFileEof), bytes.size());
    EXPECT_EQ(bytes[pff::header::kCryptMethod], 1);

    EXPECT_EQ(image.layout().node_tree.levels.size(), 3u) << "7 entries, 2 a page";
    EXPECT_EQ(image.layout().block_tree.levels.size(), 4u) << "21 entries, 3 a leaf, 2 a parent";
    for (const auto* tree : {&image.layout().node_tree, &image.layout().block_tree}) {
      for (const auto& level : tree->levels) {
        for (const auto& page : level) {
          EXPECT_EQ(page.ib % pages.page_size, 0u);
          const auto view = bytes.subspan(page.ib, pages.page_size);
          EXPECT_EQ(pff::read_le_unchecked<std::uint32_t>(view, pages.page_crc_offset()),
                    pff::pst_checksum(view.first(pages.page_trailer_offset)));
          EXPECT_EQ(pff::read_le_unchecked<std::uint64_t>(view, pages.page_bid_offset()), page.bid);
          EXPECT_EQ(view[pages.level_offset()], page.level);
        }
      }
    }
    std::size_t internal = 0;
    for (const auto& [key, block] : image.layout().blocks) {
      EXPECT_EQ(block.ib % pages.block_alignment, 0u);
      EXPECT_EQ(block.size_on_disk % pages.block_alignment, 0u);
      const auto trailer = bytes.subspan(block.trailer_offset, pages.block_trailer_size);
      EXPECT_EQ(pff::read_le_unchecked<std::uint16_t>(trailer, 0), block.cb);
      EXPECT_EQ(pff::read_le_unchecked<std::uint32_t>(trailer, 4),
                pff::pst_checksum(bytes.subspan(block.ib, block.cb)));
      EXPECT_EQ(pff::read_le_unchecked<std::uint64_t>(trailer, 8), block.bid);
      if (pff::bid_is_internal(block.bid)) {
        ++internal;
        EXPECT_EQ(bytes[block.ib], 0x01) << "internal blocks are stored unencoded";
      }
    }
    EXPECT_EQ(internal, 7u) << "every node's data needs one XBLOCK";
  }
}

TEST(ArchiveBuilder, XxblockWhenOneXblockIsNotEnough) {
  pst_writer::ArchiveBuilder builder({.max_block_data = 10, .data_tree_fanout = 4});
  const pff::Bid top = builder.add_data(Bytes(95, 1));  // ten blocks: three XBLOCKs
  const pst_writer::FileImage image = builder.build();
  const auto& placed = image.layout().block(top);
  const auto body = image.bytes().subspan(placed.ib, placed.cb);
  EXPECT_EQ(body[0], 0x01);
  EXPECT_EQ(body[1], 2);
  EXPECT_EQ(pff::read_le_unchecked<std::uint16_t>(body, 2), 3);
  EXPECT_EQ(pff::read_le_unchecked<std::uint32_t>(body, 4), 95u);
}

TEST(ArchiveBuilder, ZlibDataBlocksInflateBackAndInternalBlocksStayStored) {
  pst_writer::ArchiveBuilder builder({.format = pff::PstFormat::Unicode4k, .crypt_byte = 2, .zlib_data_blocks = true});
  Bytes data(9000, 0x41);
  for (std::size_t i = 0; i < data.size(); i += 7) data[i] = static_cast<std::uint8_t>(i);
  const pff::Bid top = builder.add_data(data);  // an XBLOCK over two data blocks
  builder.add_node({.nid = pst_writer::make_nid(4, 0x100), .bid_data = top});
  const pst_writer::FileImage image = builder.build();
  const auto& pages = image.layout().pages();
  for (const auto& [key, block] : image.layout().blocks) {
    const auto trailer = image.bytes().subspan(block.trailer_offset, pages.block_trailer_size);
    const auto inflated = pff::read_le_unchecked<std::uint16_t>(trailer, pff::trailer::kInflatedSize);
    if (pff::bid_is_internal(block.bid)) {
      EXPECT_EQ(inflated, block.cb);
    } else {
      EXPECT_LT(block.cb, inflated) << "data block " << block.bid << " is stored compressed";
    }
  }
  auto file = image.write_temp_file();
  ASSERT_TRUE(file) << file.error();
  auto pst = pff::PstFile::open(file->path());
  ASSERT_TRUE(pst);
  auto blocks = pst->read_node_data(top);
  ASSERT_TRUE(blocks) << blocks.error();
  Bytes joined;
  for (const auto& block : *blocks) joined.insert(joined.end(), block.begin(), block.end());
  EXPECT_EQ(joined, data);
  EXPECT_TRUE(pst->problems().empty()) << pst->problems().texts().front();
}

TEST(TempFile, DeletesItself) {
  std::filesystem::path path;
  {
    auto file = pst_writer::TempFile::with_contents(Bytes{1, 2, 3});
    ASSERT_TRUE(file.has_value()) << file.error();
    path = file->path();
    EXPECT_EQ(std::filesystem::file_size(path), 3u);
    pst_writer::TempFile moved = std::move(*file);
    EXPECT_TRUE(std::filesystem::exists(moved.path()));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SyntheticArchive, SmallRunIsConsistent) {
  auto temp = pst_writer::TempFile::create();
  ASSERT_TRUE(temp.has_value());
  const pst_writer::SyntheticArchiveOptions options{.folder_count = 3, .item_count = 50, .messages = false};
  auto counts = pst_writer::write_synthetic_archive(temp->path(), options);
  ASSERT_TRUE(counts.has_value()) << counts.error();
  EXPECT_EQ(counts->items, 50u);
  EXPECT_EQ(counts->folders, 4u);
  EXPECT_EQ(counts->contents_tables, 3u);
  EXPECT_EQ(counts->nodes, 2u + 1u + 6u + 50u);
  EXPECT_EQ(counts->data_blocks, 9u + 50u * 3u);
  EXPECT_EQ(counts->internal_blocks, 50u);
  EXPECT_EQ(counts->file_size, std::filesystem::file_size(temp->path()));

  std::ifstream in(temp->path(), std::ios::binary);
  Bytes header(564);
  in.read(reinterpret_cast<char*>(header.data()), 564);
  EXPECT_EQ(pff::read_le_unchecked<std::uint32_t>(header, pff::header::kCrcFull),
            pff::pst_checksum(std::span<const std::uint8_t>(header).subspan(8, 516)));
  EXPECT_EQ(pff::read_le_unchecked<std::uint64_t>(header, pff::header::kFileEof), counts->file_size);
  EXPECT_EQ(pst_writer::synthetic_item_data(pst_writer::synthetic_item_nid(7), 10240).size(), 10240u);
}

}  // namespace
