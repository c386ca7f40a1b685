// hostile_input_test.cpp - damaged and truncated archives read end to end: whatever the bytes,
// every reading operation returns (a value, an error or a problem) without crashing, hanging
// or growing without bound. Run under the sanitizer build, these are the fuzz-style checks.
#include <fmt/format.h>

#include <random>
#include <vector>

#include "ndb_test_support.hpp"

namespace {

using ndb_test::Bytes;
using ndb_test::numbered_bytes;
using pst_writer::FileImage;

/// An archive that uses every structure: deep trees, data trees of both levels, subnode trees
/// with an SIBLOCK, and in the 4 KiB format compressed blocks.
FileImage rich_archive(pff::PstFormat format, std::uint8_t crypt) {
  // The limits are tiny so that little data already needs every level. The largest node holds 100
  // + 250 * 11 = 2850 bytes, which at 300 per block makes 10 data blocks; with a fan-out of 4
  // these need more than one parent block and so a second level. Raising a limit or shrinking the
  // data can silently drop a structure from the tests that use this archive.
  pst_writer::ArchiveBuilder builder({.format = format,
                                      .crypt_byte = crypt,
                                      .node_tree = {.leaf_entries = 3, .intermediate_entries = 2},
                                      .block_tree = {.leaf_entries = 4, .intermediate_entries = 3},
                                      .max_block_data = 300,
                                      .data_tree_fanout = 4,
                                      .subnode_leaf_fanout = 2});
  const bool four_k = format == pff::PstFormat::Unicode4k;
  for (std::uint32_t i = 0; i < 12; ++i) {
    const Bytes data = numbered_bytes(100 + 250 * i, static_cast<std::uint8_t>(i));
    const pff::Bid bid_data = builder.add_data(data, {.zlib = four_k && i % 3 == 0});
    // The count cycles through 0 to 4, so some nodes have no subnodes, and 3 or 4 of them overflow
    // a leaf of two entries.
    std::vector<pst_writer::SubnodeEntry> subnodes;
    for (std::uint32_t s = 0; s < i % 5; ++s) {
      subnodes.push_back({0x20 * (s + 1) + 0x1F, builder.add_data(numbered_bytes(40 * s + 10)), 0});
    }
    const pff::Bid bid_sub = builder.add_subnode_tree(subnodes);
    // Of the 12 nodes, i = 0 is a folder, i = 4 and 8 are contents tables and the other nine are
    // items. The sound-archive test relies on this total.
    const std::uint32_t type = i == 0 ? 0x02 : (i % 4 == 0 ? 0x0E : 0x04);
    builder.add_node({pst_writer::make_nid(type, 0x100 + i), bid_data, bid_sub, 0x122});
  }
  // These two go to the scan's message store and name map, so they stay outside the count of 12.
  builder.add_node({.nid = 0x21, .bid_data = builder.add_data(numbered_bytes(50))});
  builder.add_node({.nid = 0x61, .bid_data = builder.add_data(numbered_bytes(700))});
  return builder.build();
}

/// Reads everything reachable; returns how many operations it ran (for a sanity bound).
std::size_t read_everything(std::span<const std::uint8_t> bytes) {
  auto opened = ndb_test::open_bytes(bytes);
  // Refusing to open is an acceptable outcome for damaged bytes and counts as one operation.
  if (!opened) return 1;
  pff::PstFile& file = *opened;
  pff::NodeScan scan;
  // Damage is expected to be logged as a problem while the walk goes on; only a failed read of the
  // file may end the scan with an error.
  EXPECT_TRUE(file.scan_nodes(scan).has_value());
  std::size_t operations = 1;
  const auto entries = file.collect_block_entries();
  if (!entries) {
    ADD_FAILURE() << "damage never fails the block walk: " << entries.error();
    return operations;
  }
  // The results are dropped because any value or error will do; the sanitizers and the checks here
  // judge the outcome.
  for (const pff::BbtEntry& entry : *entries) {
    (void)file.read_block(entry.bid);
    ++operations;
  }
  std::vector<pff::NbtEntry> nodes = scan.folders;
  nodes.insert(nodes.end(), scan.items.begin(), scan.items.end());
  for (const auto& [key, entry] : scan.contents_tables) nodes.push_back(entry);
  nodes.insert(nodes.end(), scan.name_to_id_map.begin(), scan.name_to_id_map.end());
  if (scan.message_store) nodes.push_back(*scan.message_store);
  // Runs the three ways of reading a node's data, then hands back its subnodes so that the caller
  // can descend. The subnode read itself is not added to the count.
  const auto read_node = [&](pff::Bid bid_data, pff::Bid bid_sub) {
    (void)file.read_node_data(bid_data);
    (void)file.data_size(bid_data);
    (void)file.for_each_data_block(bid_data, [](std::span<const std::uint8_t>) -> pff::BlockSinkResult { return {}; });
    operations += 3;
    return file.read_subnode_tree(bid_sub);
  };
  for (const pff::NbtEntry& node : nodes) {
    auto subnodes = read_node(node.bid_data, node.bid_sub);
    if (!subnodes) continue;
    // Descends one level only: the subnode trees found here are read but not followed, so a
    // damaged tree that refers to itself cannot keep this loop going.
    for (const auto& [nid, ref] : *subnodes) (void)read_node(ref.bid_data, ref.bid_sub);
  }
  // At most 200 problem texts are kept, plus the one overflow line.
  EXPECT_LE(file.problems().texts().size(), 201u);
  return operations;
}

// The baseline for the damage tests: the untouched archive must read cleanly, in both formats.
TEST(HostileInput, SoundRichArchivesReadWithoutProblems) {
  for (const auto format : {pff::PstFormat::Unicode, pff::PstFormat::Unicode4k}) {
    SCOPED_TRACE(pff::format_label(format));
    const FileImage image = rich_archive(format, 1);
    ASSERT_OPENS(file, image);
    pff::NodeScan scan;
    EXPECT_TRUE(file.scan_nodes(scan).has_value());
    EXPECT_EQ(scan.items.size() + scan.folders.size() + scan.contents_tables.size(), 12u);
    for (const auto& item : scan.items) {
      auto data = file.read_node_data(item.bid_data);
      ASSERT_TRUE(data.has_value()) << data.error();
      auto subnodes = file.read_subnode_tree(item.bid_sub);
      ASSERT_TRUE(subnodes.has_value()) << subnodes.error();
    }
    // The streamed front() is evaluated only when the expectation fails, that is, when the list is
    // not empty.
    EXPECT_TRUE(file.problems().texts().empty()) << file.problems().texts().front();
  }
}

TEST(HostileInput, RandomDamageToStructuralBytes) {
  for (const auto format : {pff::PstFormat::Unicode, pff::PstFormat::Unicode4k}) {
    SCOPED_TRACE(pff::format_label(format));
    const FileImage sound = rich_archive(format, 2);
    // Offsets worth hitting: every page, every internal block, the header, and anywhere at all.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> regions{{0, 564}};
    for (const auto* tree : {&sound.layout().node_tree, &sound.layout().block_tree}) {
      for (const auto& level : tree->levels) {
        for (const auto& page : level) regions.emplace_back(page.ib, sound.layout().pages().page_size);
      }
    }
    for (const auto& [key, block] : sound.layout().blocks) {
      if (pff::bid_is_internal(block.bid)) regions.emplace_back(block.ib, block.size_on_disk);
    }
    // Regions are drawn with equal chance whatever their size, so a single page is hit as often as
    // the whole file. Each length must be nonzero, because the offset is taken modulo it.
    regions.emplace_back(0, sound.bytes().size());

    // The fixed seed makes the sequence the same on every run, so the round number in a failure's
    // trace is enough to reproduce it.
    std::mt19937_64 random(0x5157494C4Cu);
    const std::uint8_t extremes[] = {0x00, 0x01, 0x02, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
    for (int round = 0; round < 400; ++round) {
      // Each round damages a fresh copy, so changes do not pile up and the regions taken from the
      // sound layout still fit.
      FileImage image = sound;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        const auto& [start, length] = regions[random() % regions.size()];
        const std::uint64_t offset = start + random() % length;
        const auto value = random() % 2 == 0 ? extremes[random() % 8] : static_cast<std::uint8_t>(random());
        image.patch_u8(offset, value);
      }
      // Half the rounds keep the checksums right, so the damage reaches the deeper checks.
      if (round % 2 == 0) {
        // This must follow the patches. The positions come from the sound layout, so damaged links
        // or offsets in the image cannot mislead the refresh.
        image.refresh_header_checksums();
        for (const auto* tree : {&sound.layout().node_tree, &sound.layout().block_tree}) {
          for (const auto& level : tree->levels) {
            for (const auto& page : level) image.refresh_page_checksum(page.ib);
          }
        }
        for (const auto& [key, block] : sound.layout().blocks) image.refresh_block_checksum(block.bid);
      }
      SCOPED_TRACE(round);
      // Catches damage that makes the reader list blocks or nodes over and over without hanging
      // outright.
      EXPECT_LT(read_everything(image.bytes()), 100000u);
    }
  }
}

TEST(HostileInput, EveryTruncation) {
  for (const auto format : {pff::PstFormat::Unicode, pff::PstFormat::Unicode4k}) {
    SCOPED_TRACE(pff::format_label(format));
    const FileImage sound = rich_archive(format, 0);
    const std::size_t step = format == pff::PstFormat::Unicode ? 64 : 512;
    // Starts with an empty file and grows by whole steps; lengths between steps are not tried.
    for (std::size_t size = 0; size <= sound.bytes().size(); size += step) {
      SCOPED_TRACE(size);
      read_everything(sound.bytes().first(size));
    }
  }
}

TEST(HostileInput, BlockEntriesPointingEverywhere) {
  // Block B-tree entries whose offsets and sizes are chosen to straddle the end of the file and
  // the top of the address space.
  pst_writer::ArchiveBuilder builder;
  (void)builder.add_block(numbered_bytes(10));
  // Combined with the sizes below, the sum of offset and size can wrap: UINT64_MAX - 4096 plus
  // 8176 comes to 4079 in 64 bits, which a careless bounds check would accept.
  const std::uint64_t offsets[] = {
      0, 1, 63, 511, 512, 1 << 20, UINT64_MAX / 2, UINT64_MAX - 4096, UINT64_MAX - 1, UINT64_MAX};
  const std::uint16_t sizes[] = {0, 1, 8176, 0xFFFF};
  // Steps of 4 leave the low two bits clear, so bid + 2 never matches an entry added here and each
  // node also names a subnode block of its own that these entries lack.
  pff::Bid bid = 0x20000;
  for (const std::uint64_t ib : offsets) {
    for (const std::uint16_t cb : sizes) {
      builder.add_block_entry({bid, ib, cb, 1});
      builder.add_node({pst_writer::make_nid(0x04, static_cast<std::uint32_t>(bid >> 2)), bid, bid + 2, 0x122});
      bid += 4;
    }
  }
  const FileImage image = builder.build();
  // The 10 offsets and 4 sizes give 40 entries. A file refused at open would count just 1, so
  // passing 40 shows that the entries were really tried.
  EXPECT_GT(read_everything(image.bytes()), 40u);
}

}  // namespace
