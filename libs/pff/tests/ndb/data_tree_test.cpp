// data_tree_test.cpp - node data through XBLOCK and XXBLOCK trees: read_node_data,
// for_each_data_block and data_size, and trees that are damaged, loop or are too deep.
#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

#include "ndb_test_support.hpp"

namespace {

using ndb_test::Bytes;
using ndb_test::numbered_bytes;
using pst_writer::FileImage;
using pst_writer::make_data_tree_block;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

/// Collects what for_each_data_block hands over.
struct Stream {
  // Blocks are appended and never cleared, so after a failed run this holds what arrived before
  // the error. A test that needs a fresh list needs a fresh Stream.
  std::vector<Bytes> blocks;
  pff::BlockSinkResult run(pff::PstFile& file, pff::Bid bid) {
    return file.for_each_data_block(bid, [this](std::span<const std::uint8_t> block) -> pff::BlockSinkResult {
      // The bytes are copied, so the collected blocks do not depend on how long the span stays
      // valid after the callback.
      blocks.emplace_back(block.begin(), block.end());
      return {};
    });
  }
};

TEST(DataTree, BlockIdZero) {
  const FileImage image = pst_writer::ArchiveBuilder().build();
  ASSERT_OPENS(file, image);
  // Block id 0 means that there is no data. It gives success with nothing in it, unlike an unknown
  // id, which is an error.
  auto blocks = file.read_node_data(0);
  ASSERT_TRUE(blocks.has_value());
  EXPECT_TRUE(blocks->empty());
  Stream stream;
  EXPECT_TRUE(stream.run(file, 0).has_value());
  EXPECT_TRUE(stream.blocks.empty());
  EXPECT_EQ(file.data_size(0), 0u);
  // The same rule holds for subnodes: id 0 is an empty map and not a failed lookup.
  auto map = file.read_subnode_tree(0);
  ASSERT_TRUE(map.has_value());
  EXPECT_TRUE(map->empty());
}

TEST(DataTree, WriterSplitsAndTheReaderJoins) {
  struct Case {
    const char* name;
    pff::PstFormat format;
    std::uint8_t crypt;
    std::size_t size;
    std::size_t max_block;
    std::size_t fanout;
    std::size_t blocks;  // data blocks expected
    bool xxblock;
  };
  // A 0 for the block size or the fanout leaves the writer's own limit, which puts 8176 bytes in
  // one block and 8177 in two. 40000 bytes need five blocks because four hold only 32704. With
  // 100-byte blocks, 1000 bytes make ten; a fanout of 4 groups them as 4 + 4 + 2 under three
  // XBLOCKs, and a fanout of 5 under two, so both need an XXBLOCK.
  for (const Case c : {Case{"one block", pff::PstFormat::Unicode, 0, 8176, 0, 0, 1, false},
                       Case{"XBLOCK of two full-size blocks", pff::PstFormat::Unicode, 1, 8177, 0, 0, 2, false},
                       Case{"XBLOCK of five, cyclic", pff::PstFormat::Unicode, 2, 40000, 0, 0, 5, false},
                       Case{"XXBLOCK over three XBLOCKs", pff::PstFormat::Unicode, 2, 1000, 100, 4, 10, true},
                       Case{"4 KiB format XXBLOCK", pff::PstFormat::Unicode4k, 1, 1000, 100, 5, 10, true}}) {
    SCOPED_TRACE(c.name);
    pst_writer::ArchiveBuilder builder(
        {.format = c.format, .crypt_byte = c.crypt, .max_block_data = c.max_block, .data_tree_fanout = c.fanout});
    const Bytes data = numbered_bytes(c.size, 5);
    const pff::Bid top = builder.add_data(data);
    const FileImage image = builder.build();
    ASSERT_OPENS(file, image);
    auto blocks = file.read_node_data(top);
    ASSERT_TRUE(blocks.has_value()) << blocks.error();
    EXPECT_EQ(blocks->size(), c.blocks);
    EXPECT_EQ(ndb_test::joined(*blocks), data);
    // For a tree this comes from the total in the top block, so it also checks that the writer
    // summed the sizes correctly.
    EXPECT_EQ(file.data_size(top), c.size);
    Stream stream;
    EXPECT_TRUE(stream.run(file, top).has_value());
    // Streaming and reading at once have to give the same blocks with the same boundaries, not
    // just the same bytes once joined.
    EXPECT_EQ(stream.blocks, *blocks);
    // Data that fits in one block gets no tree above it, so its top id is a plain data id; from
    // two blocks on, the top is an internal block.
    EXPECT_EQ(pff::bid_is_internal(top), c.blocks > 1);
    if (c.blocks > 1) {
      // The second byte of a tree block is its level: 1 lists data blocks, 2 lists XBLOCKs.
      EXPECT_EQ(file.read_block(top).value().at(1), c.xxblock ? 2 : 1) << "cLevel";
    }
    EXPECT_THAT(file.problems().texts(), IsEmpty());
  }
}

TEST(DataTree, XxblockKeepsEntryOrder) {
  pst_writer::ArchiveBuilder builder;
  std::vector<pff::Bid> data;
  // Block i is three bytes of value i, so each block in the result shows which one it is.
  for (std::uint8_t i = 0; i < 5; ++i) data.push_back(builder.add_block(Bytes(3, i)));
  // Listed out of id order: the entries decide the order, not the ids.
  const pff::Bid x1 = builder.add_internal_block(make_data_tree_block(1, std::vector{data[3], data[0]}, 6));
  const pff::Bid x2 = builder.add_internal_block(make_data_tree_block(1, std::vector{data[4], data[1], data[2]}, 9));
  // The second XBLOCK is listed first, so its blocks 4, 1, 2 come before 3, 0. The total of 15 is
  // 9 + 6.
  const pff::Bid xx = builder.add_internal_block(make_data_tree_block(2, std::vector{x2, x1}, 15));
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  EXPECT_THAT(file.read_node_data(xx),
              ::testing::Optional(ElementsAre(Bytes(3, 4), Bytes(3, 1), Bytes(3, 2), Bytes(3, 3), Bytes(3, 0))));
}

TEST(DataTree, DataSizeReadsOnlyTheTopBlock) {
  pst_writer::ArchiveBuilder builder;
  const pff::Bid missing = 0x7FF0;  // a child that is not in the file at all
  // The total is deliberately unrelated to the child, so a reader that added up the children could
  // not arrive at 123456.
  const pff::Bid x = builder.add_internal_block(make_data_tree_block(1, std::vector{missing}, 123456));
  const pff::Bid plain = builder.add_block(numbered_bytes(77));
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  EXPECT_EQ(file.data_size(x), 123456u) << "lcbTotal, whatever the children hold";
  EXPECT_EQ(file.data_size(plain), 77u);
  EXPECT_THAT(file.data_size(0x9990), HasError("block 39312 is not in the block index"));
  // Unlike the size, the data needs the child itself, so the absent id 0x7FF0, 32752 in decimal,
  // now ends the read with an error.
  EXPECT_THAT(file.read_node_data(x), HasError("block 32752 is not in the block index"));
}

TEST(DataTree, WhatCountsAsADataTreeBlock) {
  pst_writer::ArchiveBuilder builder;
  const pff::Bid child = builder.add_block(numbered_bytes(4));
  // The bytes form a valid one-entry XBLOCK, so the only thing that can keep them from being
  // followed is the kind of id they are stored under.
  const Bytes xblock = make_data_tree_block(1, std::vector{child}, 4);
  // The same bytes under a data block id are data, not a tree.
  const pff::Bid as_data = builder.add_block(xblock);
  // An internal block of fewer than 8 bytes, or not starting with 0x01, is one data block.
  const Bytes seven = {0x01, 0x01, 0x01, 0x00, 0x04, 0x00, 0x00};
  const pff::Bid short_internal = builder.add_internal_block(seven);
  // This one fails on its first byte instead. Both cases are returned whole, without an error.
  const Bytes subnode_like = pst_writer::make_slblock({});
  const pff::Bid other_internal = builder.add_internal_block(subnode_like);
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  EXPECT_THAT(file.read_node_data(as_data), ::testing::Optional(ElementsAre(xblock)));
  EXPECT_EQ(file.data_size(as_data), xblock.size());
  EXPECT_THAT(file.read_node_data(short_internal), ::testing::Optional(ElementsAre(seven)));
  EXPECT_EQ(file.data_size(short_internal), 7u);
  EXPECT_THAT(file.read_node_data(other_internal), ::testing::Optional(ElementsAre(subnode_like)));
}

TEST(DataTree, EntriesThatDoNotFit) {
  struct Case {
    std::uint16_t count;
    bool fits;
  };
  // The block has an 8-byte header and two 8-byte entries, 24 bytes in all. A count of 3 would
  // need 32 and is refused; 0 is accepted and gives no blocks, and the entries that are there are
  // then ignored.
  for (const Case c : {Case{2, true}, Case{3, false}, Case{0xFFFF, false}, Case{0, true}}) {
    SCOPED_TRACE(c.count);
    pst_writer::ArchiveBuilder builder;
    const pff::Bid a = builder.add_block(numbered_bytes(10));
    const pff::Bid b = builder.add_block(numbered_bytes(10));
    const pff::Bid x = builder.add_internal_block(make_data_tree_block(1, std::vector{a, b}, 20));
    FileImage image = builder.build();
    // The entry count is the 16-bit field at offset 2 of the block.
    image.patch_u16(image.layout().block(x).ib + 2, c.count);
    // Without a new checksum the block would be damaged in a second way, and the count would no
    // longer be the only thing under test.
    image.refresh_block_checksum(x);
    ASSERT_OPENS(file, image);
    auto blocks = file.read_node_data(x);
    Stream stream;
    auto streamed = stream.run(file, x);
    if (c.fits) {
      ASSERT_TRUE(blocks.has_value()) << blocks.error();
      EXPECT_EQ(blocks->size(), c.count);
      EXPECT_TRUE(streamed.has_value());
      continue;
    }
    const std::string text = fmt::format("XBLOCK {} claims {} entries, which do not fit", x, c.count);
    EXPECT_THAT(blocks, HasError(text));
    EXPECT_THAT(streamed, HasError(text));
    // The count is checked before any entry is followed, so the two entries that do fit are not
    // streamed either.
    EXPECT_TRUE(stream.blocks.empty());
  }
}

TEST(DataTree, FirstErrorEndsTheReadAndDiscardsTheBlocks) {
  pst_writer::ArchiveBuilder builder;
  const pff::Bid a = builder.add_block(numbered_bytes(10));
  const pff::Bid b = builder.add_block(numbered_bytes(10));
  // The third child is not in the file and would give an error of its own. It must not show up,
  // because the read ends at the second child.
  const pff::Bid x = builder.add_internal_block(make_data_tree_block(1, std::vector{a, b, pff::Bid{0x5000}}, 30));
  FileImage image = builder.build();
  // The trailer of the second block now carries the id of the first, so the index still finds the
  // block but its identity does not match.
  image.patch_block_trailer(b, pst_writer::TrailerField::Bid, a);
  ASSERT_OPENS(file, image);
  const std::string text =
      fmt::format("block at offset {} identifies as {} but the index called it {}", image.layout().block(b).ib, a, b);
  // The caller gets the error alone, even though the first block was read without trouble.
  EXPECT_THAT(file.read_node_data(x), HasError(text));
  Stream stream;
  EXPECT_THAT(stream.run(file, x), HasError(text));
  EXPECT_EQ(stream.blocks.size(), 1u) << "the stream hands over what it read before the error";
}

TEST(DataTree, CallbackErrorStopsTheStream) {
  // Fifty bytes in blocks of ten make five blocks, and a fanout of three splits them into 3 + 2.
  pst_writer::ArchiveBuilder builder({.max_block_data = 10, .data_tree_fanout = 3});
  const pff::Bid top = builder.add_data(numbered_bytes(50));  // five blocks, two XBLOCKs, one XXBLOCK
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  std::size_t calls = 0;
  const auto result = file.for_each_data_block(top, [&](std::span<const std::uint8_t> block) -> pff::BlockSinkResult {
    ++calls;
    EXPECT_EQ(block.size(), 10u);
    // The third block is the last one of the first XBLOCK. The error therefore has to stop the
    // walk at the XXBLOCK level too, or the second XBLOCK would bring a fourth call.
    if (calls == 3) return std::unexpected(pff::ReadError::damage("the sink is full"));
    return {};
  });
  // The callback's own error comes back to the caller with its text unchanged.
  EXPECT_THAT(result, HasError("the sink is full"));
  EXPECT_EQ(calls, 3u);
}

// --- Trees that refer back to themselves or go too deep ------------------------------------------
// The reader must refuse them with an error about the data tree, never recurse without end.

struct BadTree {
  // The name becomes part of the test's name, so it has to be unique and made of letters and
  // digits.
  const char* name;
  // Builds the tree and returns the top block id.
  std::function<pff::Bid(pst_writer::ArchiveBuilder&)> build;
};

class DataTreeRefusal : public ::testing::TestWithParam<BadTree> {};

// Both ways of reading are tried on each tree. Only the words "data tree" are required, since the
// cases may be refused for different reasons.
TEST_P(DataTreeRefusal, ErrorNamesTheDataTree) {
  pst_writer::ArchiveBuilder builder;
  const pff::Bid top = GetParam().build(builder);
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  EXPECT_THAT(file.read_node_data(top), HasErrorThat(HasSubstr("data tree")));
  std::size_t calls = 0;
  const auto streamed = file.for_each_data_block(top, [&](std::span<const std::uint8_t>) -> pff::BlockSinkResult {
    ++calls;
    return {};
  });
  EXPECT_THAT(streamed, HasErrorThat(HasSubstr("data tree")));
  // Some trees hold a good data block ahead of the bad entry, so a few calls are allowed. The
  // small limit shows that a loop is not streamed over and over.
  EXPECT_LE(calls, 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Recursion, DataTreeRefusal,
    ::testing::Values(BadTree{"XxblockListingItself",
                              [](pst_writer::ArchiveBuilder& b) {
                                // The id is taken before the block exists, because the block's own
                                // content has to name it.
                                const pff::Bid self = b.bids().next_internal();
                                b.add_block_as(self, make_data_tree_block(2, std::vector{self}, 0));
                                return self;
                              }},
                      BadTree{"XxblockListingItselfWithBitZero",
                              [](pst_writer::ArchiveBuilder& b) {
                                const pff::Bid self = b.bids().next_internal();
                                // The entry is the block's own id with bit 0 set. A loop check
                                // that compared ids without masking that bit could take it for a
                                // different block.
                                b.add_block_as(self, make_data_tree_block(2, std::vector{self | 1}, 0));
                                return self;
                              }},
                      BadTree{"XblockListingItself",
                              [](pst_writer::ArchiveBuilder& b) {
                                const pff::Bid self = b.bids().next_internal();
                                // An XBLOCK may list only data blocks, so an internal id among its
                                // entries is already wrong at this level, even before the loop is
                                // noticed.
                                b.add_block_as(self, make_data_tree_block(1, std::vector{self}, 0));
                                return self;
                              }},
                      BadTree{
                          "XblockListingItsXxblock",
                          [](pst_writer::ArchiveBuilder& b) {
                            const pff::Bid top = b.bids().next_internal();
                            const pff::Bid data = b.add_block(numbered_bytes(4));
                            // The sound data block comes first, so a reader may deliver it before
                            // it meets the entry that leads back to the top.
                            const pff::Bid x = b.add_internal_block(make_data_tree_block(1, std::vector{data, top}, 8));
                            b.add_block_as(top, make_data_tree_block(2, std::vector{x}, 8));
                            return top;
                          }},
                      BadTree{"XxblockUnderXxblock",
                              [](pst_writer::ArchiveBuilder& b) {
                                const pff::Bid data = b.add_block(numbered_bytes(4));
                                const pff::Bid x = b.add_internal_block(make_data_tree_block(1, std::vector{data}, 4));
                                const pff::Bid inner = b.add_internal_block(make_data_tree_block(2, std::vector{x}, 4));
                                // Nothing loops here: the chain ends at a real data block. The
                                // tree is refused because one XXBLOCK lies under another, so a
                                // check for repeated ids alone would not be enough.
                                return b.add_internal_block(make_data_tree_block(2, std::vector{inner}, 4));
                              }},
                      BadTree{"TwoXxblocksListingEachOther",
                              [](pst_writer::ArchiveBuilder& b) {
                                const pff::Bid first = b.bids().next_internal();
                                // The loop is two blocks long, so comparing an entry only with the
                                // block that lists it would miss it.
                                const pff::Bid second =
                                    b.add_internal_block(make_data_tree_block(2, std::vector{first}, 0));
                                b.add_block_as(first, make_data_tree_block(2, std::vector{second}, 0));
                                return first;
                              }}),
    [](const ::testing::TestParamInfo<BadTree>& param_info) { return std::string(param_info.param.name); });

TEST(DataTreeRefusal, DeepChainDoesNotExhaustTheStack) {
  // Ten thousand XXBLOCKs, each listing the next.
  pst_writer::ArchiveBuilder builder;
  const pff::Bid data = builder.add_block(numbered_bytes(4));
  pff::Bid below = builder.add_internal_block(make_data_tree_block(1, std::vector{data}, 4));
  // The chain is built from the bottom up, so afterwards below is the topmost block. No id repeats
  // and the data at the end is sound; a reader that used one stack frame per level without a limit
  // would go ten thousand deep.
  for (int i = 0; i < 10000; ++i) below = builder.add_internal_block(make_data_tree_block(2, std::vector{below}, 4));
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  EXPECT_THAT(file.read_node_data(below), HasErrorThat(HasSubstr("data tree")));
}

TEST(DataTreeRefusal, WideXxblockRepeatingOneXblock) {
  // An XXBLOCK listing one XBLOCK a thousand times would multiply the output; it must not be read
  // more than once.
  pst_writer::ArchiveBuilder builder;
  const pff::Bid data = builder.add_block(numbered_bytes(8000));
  // The XBLOCK itself is valid and may repeat a data block: a thousand entries of 8000 bytes are
  // the 8000000 it declares.
  const pff::Bid x = builder.add_internal_block(make_data_tree_block(1, std::vector<pff::Bid>(1000, data), 8000000));
  // Following every entry would deliver a thousand times 8000000 bytes, eight billion, from a file
  // that stores the 8000 data bytes once.
  const pff::Bid xx = builder.add_internal_block(make_data_tree_block(2, std::vector<pff::Bid>(1000, x), 0));
  const FileImage image = builder.build();
  ASSERT_OPENS(file, image);
  std::uint64_t total = 0;
  const auto result = file.for_each_data_block(xx, [&](std::span<const std::uint8_t> block) -> pff::BlockSinkResult {
    total += block.size();
    return {};
  });
  // The result is deliberately not checked: the reader may refuse the tree or deliver one pass, as
  // long as the amount stays bounded.
  EXPECT_LE(total, std::uint64_t{8000} * 1000) << "at most one pass over the XBLOCK";
  (void)result;
}

}  // namespace
