// btree_test.cpp - reading pages and walking the node and block B-trees of written archives
// with two or three levels, each failure from one named mutation of one page field; and the
// set of visited page offsets the walks keep, which answers as a std::set would.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "ndb/page_set.hpp"
#include "ndb/pst_file_internals.hpp"
#include "ndb_test_support.hpp"
#include "pff/checksum.hpp"

namespace {

using pff::detail::PageSet;
using pff::detail::PstFileInternals;

using pst_writer::FileImage;
using pst_writer::PageField;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The entry counts expected further down follow from these eight. A lost leaf takes two with it
// and leaves 6, a lost intermediate page takes four and leaves 4, and a lost root leaves none.
constexpr std::size_t kNodeCount = 8;

/// Eight folder nodes in a node B-tree of three levels (four leaves of two, two pages of two,
/// a root), and their blocks in a block B-tree of three levels too.
FileImage three_level_archive(pff::PstFormat format = pff::PstFormat::Unicode) {
  // Two entries a page turn eight items into 4 leaves, 2 intermediate pages and 1 root. Tests
  // address pages by that shape, such as `levels[1][1]` or `leaves()[1]`, so these sizes and
  // `kNodeCount` have to change together.
  pst_writer::ArchiveBuilder builder({.format = format,
                                      .node_tree = {.leaf_entries = 2, .intermediate_entries = 2},
                                      .block_tree = {.leaf_entries = 2, .intermediate_entries = 2}});
  for (std::uint32_t i = 0; i < kNodeCount; ++i) {
    // The block goes in first because the node needs the id it is given. Every node gets a block
    // of its own, which is why both trees hold eight entries.
    const pff::Bid data = builder.add_block(ndb_test::numbered_bytes(20, static_cast<std::uint8_t>(i)));
    builder.add_node(
        {.nid = pst_writer::make_nid(pff::node_type::kNormalFolder, 0x10 + i), .bid_data = data, .nid_parent = 0x122});
  }
  return builder.build();
}

// Gathering the ids in a set drops order and repeats, so a test that has to notice a node read
// twice must look at `scan.folders.size()` as well.
std::set<pff::Nid> folder_nids(const pff::NodeScan& scan) {
  std::set<pff::Nid> out;
  for (const auto& entry : scan.folders) out.insert(entry.nid);
  return out;
}

// Repeats the id formula of `three_level_archive`; the two must stay in step.
std::set<pff::Nid> all_nids() {
  std::set<pff::Nid> out;
  for (std::uint32_t i = 0; i < kNodeCount; ++i)
    out.insert(pst_writer::make_nid(pff::node_type::kNormalFolder, 0x10 + i));
  return out;
}

/// The nodes of the archive less those of leaf pages `skipped` (indexes into the leaves).
std::set<pff::Nid> nids_without_leaves(std::initializer_list<std::size_t> skipped) {
  // Leaf k holds the nodes numbered 0x10 + 2k and 0x10 + 2k + 1, because ids rise in the order
  // they are added and a leaf takes two. Leaf 3, for instance, removes 0x16 and 0x17.
  std::set<pff::Nid> out = all_nids();
  for (const std::size_t leaf : skipped) {
    for (std::uint32_t i = 0; i < 2; ++i)
      out.erase(pst_writer::make_nid(pff::node_type::kNormalFolder, 0x10 + 2 * static_cast<std::uint32_t>(leaf) + i));
  }
  return out;
}

// `ib` must be the start of a page in the image. After a patch without a refresh this still gives
// the old checksum, which is what the messages quote as "stored".
std::uint32_t stored_page_crc(const FileImage& image, std::uint64_t ib) {
  return pff::read_le_unchecked<std::uint32_t>(image.bytes(), ib + image.layout().pages().page_crc_offset());
}

// The sum runs from the page start up to the trailer. A change to the trailer, where the type
// bytes, the id and the checksum itself lie, therefore leaves the computed value as it was, while
// a change to the entries or count fields moves it.
std::uint32_t computed_page_crc(const FileImage& image, std::uint64_t ib) {
  return pff::pst_checksum(image.bytes().subspan(ib, image.layout().pages().page_trailer_offset));
}

// --- The sound trees ---------------------------------------------------------------------------

TEST(BtreeWalk, ThreeLevelTreesOfBothFormatsReadWhole) {
  for (const auto format : {pff::PstFormat::Unicode, pff::PstFormat::Unicode4k}) {
    SCOPED_TRACE(pff::format_label(format));
    const FileImage image = three_level_archive(format);
    // Checks the shape before anything relies on it: with fewer levels the damage cases below
    // would index pages that do not exist or lose other numbers of entries.
    ASSERT_EQ(image.layout().node_tree.levels.size(), 3u);
    ASSERT_EQ(image.layout().block_tree.levels.size(), 3u);
    ASSERT_OPENS(file, image);
    pff::NodeScan scan;
    EXPECT_TRUE(file.scan_nodes(scan).has_value());
    EXPECT_EQ(folder_nids(scan), all_nids());
    const auto blocks = file.collect_block_entries().value();
    ASSERT_EQ(blocks.size(), kNodeCount);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      // The placement is looked up by the entry's own id, so this loop checks contents whatever
      // the order; the order has its own check after it.
      const auto& placed = image.layout().block(blocks[i].bid);
      EXPECT_EQ(blocks[i], (pff::BbtEntry{placed.bid, placed.ib, placed.cb, 1}));
    }
    EXPECT_TRUE(std::is_sorted(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) {
      return a.bid < b.bid;
    })) << "entries come in tree order";
    // This is the baseline for the damage tests: an untouched archive reports nothing, so a
    // problem seen there comes from the mutation.
    EXPECT_THAT(file.problems().texts(), IsEmpty());
  }
}

// --- read_page ---------------------------------------------------------------------------------

TEST(ReadPage, OffsetsOutsideTheFile) {
  const FileImage image = three_level_archive();
  ASSERT_OPENS(file, image);
  const std::uint64_t size = image.bytes().size();
  const pff::Bid root = image.layout().node_tree.root.bid;
  // Zero is refused although it lies within the file. `size - 511` is one byte short of a whole
  // page. The two largest values wrap when a page length is added, UINT64_MAX - 511 + 512 giving
  // 0, so a bounds test written as `ib + 512 <= size` would let them through.
  for (const std::uint64_t ib : {std::uint64_t{0}, size - 511, size, size + 4096, UINT64_MAX - 511, UINT64_MAX}) {
    SCOPED_TRACE(ib);
    // `read_page` hands the message back as an error. When a walk meets the same condition, the
    // same text ends up among the file's problems instead, as `RootOffsetOutsideTheFile` shows.
    EXPECT_THAT(PstFileInternals::read_page(file, root, ib),
                HasError(fmt::format("page offset {} is outside the file (file is {} bytes)", ib, size)));
  }
  EXPECT_THAT(file.problems().texts(), IsEmpty()) << "read errors are returned, not recorded";
}

TEST(ReadPage, TheLastPageOfTheFileReads) {
  const FileImage image = three_level_archive();
  const auto& root = image.layout().node_tree.root;
  // The page must end exactly at the end of the file for this to be the boundary case, the
  // counterpart of `size - 511` above. If the writer ever places its pages differently, this stops
  // the test instead of letting it check an ordinary page.
  ASSERT_EQ(root.ib + 512, image.bytes().size()) << "the writer puts the node B-tree root last";
  ASSERT_OPENS(file, image);
  auto page = PstFileInternals::read_page(file, root.bid, root.ib);
  ASSERT_TRUE(page.has_value()) << page.error();
  EXPECT_EQ(page->size(), 512u);
}

TEST(ReadPage, TrailerChecks) {
  const FileImage sound = three_level_archive();
  // Each block below patches a fresh copy of `sound`, so no change carries over into the next. The
  // braces also let each one open its own `file`.
  const auto root = sound.layout().node_tree.root;

  {
    SCOPED_TRACE("ptypeRepeat differs from ptype");
    FileImage image = sound;
    // Only the second type byte changes, so the two disagree and the page is refused before its
    // type is compared with any tree's.
    image.patch_page_field(root.ib, PageField::TypeRepeat, 0x80);
    image.refresh_page_checksum(root.ib);
    ASSERT_OPENS(file, image);
    EXPECT_THAT(PstFileInternals::read_page(file, root.bid, root.ib),
                HasError(fmt::format("page at {} has mismatched type bytes (0x81/0x80) \u2014 not a page", root.ib)));
  }
  {
    SCOPED_TRACE("reached under another id");
    ASSERT_OPENS(file, sound);
    // Adding 4 leaves bit 0 alone and changes the id above it, so this is a real mismatch, unlike
    // the `| 1` below.
    EXPECT_THAT(PstFileInternals::read_page(file, root.bid + 4, root.ib),
                HasError(fmt::format("page at {} claims block id {} but was reached as {} \u2014 index points at "
                                     "the wrong place",
                                     root.ib, root.bid, root.bid + 4)));
    EXPECT_TRUE(PstFileInternals::read_page(file, root.bid | 1, root.ib).has_value()) << "bit 0 is ignored";
  }
  {
    SCOPED_TRACE("stored bid with bit 0 set");
    FileImage image = sound;
    // The opposite direction of the check above: here the stored id carries the extra bit and the
    // requested one does not. Bit 0 has to be ignored on both sides for the two to match.
    image.patch_page_field(root.ib, PageField::Bid, root.bid | 1);
    image.refresh_page_checksum(root.ib);
    ASSERT_OPENS(file, image);
    EXPECT_TRUE(PstFileInternals::read_page(file, root.bid, root.ib).has_value());
    EXPECT_THAT(file.problems().texts(), IsEmpty());
  }
  {
    SCOPED_TRACE("wrong checksum: a problem, and the page is still returned");
    FileImage image = sound;
    // The checksum must not be refreshed here, since that would overwrite the wrong value. A bad
    // checksum is the one trailer fault that does not withhold the page.
    image.patch_page_field(root.ib, PageField::Checksum, 0x12345678);
    ASSERT_OPENS(file, image);
    auto page = PstFileInternals::read_page(file, root.bid, root.ib);
    ASSERT_TRUE(page.has_value()) << page.error();
    EXPECT_THAT(file.problems().texts(),
                ElementsAre(fmt::format("page at {} fails its checksum (stored 0x12345678, computed 0x{:08X})", root.ib,
                                        computed_page_crc(image, root.ib))));
  }
  {
    SCOPED_TRACE("the checksum covers the count fields");
    FileImage image = sound;
    // Left without a refresh on purpose: the stored checksum still belongs to the old bytes while
    // the computed one follows the new count.
    image.patch_page_field(root.ib, PageField::EntryCountMax, 3);
    ASSERT_OPENS(file, image);
    EXPECT_TRUE(PstFileInternals::read_page(file, root.bid, root.ib).has_value());
    EXPECT_THAT(file.problems().texts(),
                ElementsAre(fmt::format("page at {} fails its checksum (stored 0x{:08X}, computed 0x{:08X})", root.ib,
                                        stored_page_crc(image, root.ib), computed_page_crc(image, root.ib))));
  }
}

// --- Walk damage: one page field changed, the page (and what is under it) skipped ---------------

enum class Tree { Node, Block };
// One page from each level, so that the cases cover the loss of a whole tree, of half of it and of
// a single leaf.
enum class Page { Root, FirstIntermediate, SecondLeaf };

// `name` becomes part of the test's name, so it must be unique and made of letters and digits.
// `mutate` runs before the file is opened; `problem` gets the image after the mutation, so it can
// compute the checksum of the damaged bytes.
struct WalkDamage {
  const char* name;
  Tree tree;
  Page page;
  std::function<void(FileImage&, std::uint64_t ib)> mutate;
  std::function<std::string(const FileImage&, std::uint64_t ib)> problem;
  // This can exceed eight: a block leaf made to declare 20 entries yields all of them.
  std::size_t entries_left;  // leaf entries the walk still yields
};

// Levels are counted from the leaves up, so `levels[1]` is the intermediate level. The reference
// points into the image's layout and is good only as long as the image is.
const pst_writer::PagePlacement& page_of(const FileImage& image, Tree tree, Page page) {
  const auto& layout = tree == Tree::Node ? image.layout().node_tree : image.layout().block_tree;
  switch (page) {
    case Page::Root:
      return layout.root_page();
    case Page::FirstIntermediate:
      return layout.levels[1][0];
    case Page::SecondLeaf:
      return layout.leaves()[1];
  }
  // Reached only for a value outside the enum; it gives every path a return.
  return layout.root_page();
}

// The returned function captures its arguments by value, so it can outlive this call inside the
// parameter table. Pass `refresh` as false when the field is the checksum itself, which a refresh
// would overwrite, or when a later edit in the same mutation does the refresh.
auto set_field(PageField field, std::uint64_t value, bool refresh = true) {
  return [=](FileImage& image, std::uint64_t ib) {
    image.patch_page_field(ib, field, value);
    if (refresh) image.refresh_page_checksum(ib);
  };
}

// `text` needs a single `{}`, which takes the page offset. `fmt::runtime` is needed because the
// format string is not known at compile time.
auto fixed(std::string text) {
  return [=](const FileImage&, std::uint64_t ib) { return fmt::format(fmt::runtime(text), ib); };
}

class BtreeWalkDamage : public ::testing::TestWithParam<WalkDamage> {};

TEST_P(BtreeWalkDamage, OneProblemAndTheRestIsRead) {
  const WalkDamage& c = GetParam();
  FileImage image = three_level_archive();
  const std::uint64_t ib = page_of(image, c.tree, c.page).ib;
  c.mutate(image, ib);
  ASSERT_OPENS(file, image);
  std::size_t entries = 0;
  if (c.tree == Tree::Node) {
    pff::NodeScan scan;
    // The scan succeeds even when the root cannot be used: damage to a page is recorded as a
    // problem and does not fail the walk.
    EXPECT_TRUE(file.scan_nodes(scan).has_value());
    entries = scan.folders.size();
  } else {
    entries = file.collect_block_entries().value().size();
  }
  // The list must hold exactly this one message, so damage reported twice, or a second complaint
  // caused by the first, fails the case too.
  EXPECT_THAT(file.problems().texts(), ElementsAre(c.problem(image, ib)));
  EXPECT_EQ(entries, c.entries_left);
}

// An entry must have at least 28 bytes in a node leaf, 20 in a block leaf and 24 in an
// intermediate page, and count times size must fit the 488-byte entry area. Node leaves use 32
// bytes, so 16 entries need 512 and fail; 21 intermediate entries of 24 need 504. The level field
// decides which minimum applies, so an intermediate page set to level 0 has its 24-byte entries
// held against the leaf's 28.
INSTANTIATE_TEST_SUITE_P(
    OnePage, BtreeWalkDamage,
    ::testing::Values(
        WalkDamage{"NodeLeafEntriesTooSmall", Tree::Node, Page::SecondLeaf, set_field(PageField::EntrySize, 24),
                   fixed("page at {} declares 24-byte entries, too small for 28 \u2014 skipped"), 6},
        WalkDamage{"NodeLeafEntriesOfTheMinimum", Tree::Node, Page::SecondLeaf,
                   [](FileImage& image, std::uint64_t ib) {
                     // 28 is the smallest size accepted, so the page is read. The second entry is
                     // then taken from byte 28 instead of 32 and only the first survives: 6 from
                     // the other leaves plus 1 makes 7.
                     set_field(PageField::EntrySize, 28, false)(image, ib);
                     // The test wants exactly one problem, and an accepted page would give none.
                     // The wrong checksum supplies it and shows that the page was read rather than
                     // skipped.
                     set_field(PageField::Checksum, 0, false)(image, ib);
                   },
                   [](const FileImage& image, std::uint64_t ib) {
                     return fmt::format("page at {} fails its checksum (stored 0x00000000, computed 0x{:08X})", ib,
                                        computed_page_crc(image, ib));
                   },
                   // The second entry now starts in the first one's padding: node id 0, ignored.
                   7},
        WalkDamage{"BlockLeafEntriesTooSmall", Tree::Block, Page::SecondLeaf, set_field(PageField::EntrySize, 16),
                   fixed("page at {} declares 16-byte entries, too small for 20 \u2014 skipped"), 6},
        WalkDamage{"IntermediateEntriesTooSmall", Tree::Node, Page::FirstIntermediate,
                   set_field(PageField::EntrySize, 23),
                   fixed("page at {} declares 23-byte entries, too small for 24 \u2014 skipped"), 4},
        WalkDamage{"RootEntriesTooSmall", Tree::Block, Page::Root, set_field(PageField::EntrySize, 0),
                   fixed("page at {} declares 0-byte entries, too small for 24 \u2014 skipped"), 0},
        WalkDamage{"LeafNotFitting", Tree::Node, Page::SecondLeaf, set_field(PageField::EntryCount, 16),
                   fixed("page at {} declares 16 entries of 32 bytes, which does not fit \u2014 skipped"), 6},
        WalkDamage{"LeafAtTheAreaSize", Tree::Block, Page::SecondLeaf,
                   [](FileImage& image, std::uint64_t ib) {
                     // 20 is the largest count that fits, as 21 would need 504 bytes. The block
                     // walk also yields the 18 slots after the two written entries, so 6 from the
                     // other leaves plus 20 makes 26; the node walk, by contrast, drops entries
                     // with id 0.
                     set_field(PageField::EntryCount, 20)(image, ib);  // 20 x 24 = 480 of 488
                     set_field(PageField::Checksum, 1, false)(image, ib);
                   },
                   [](const FileImage& image, std::uint64_t ib) {
                     return fmt::format("page at {} fails its checksum (stored 0x00000001, computed 0x{:08X})", ib,
                                        computed_page_crc(image, ib));
                   },
                   26},
        WalkDamage{"IntermediateNotFitting", Tree::Block, Page::FirstIntermediate, set_field(PageField::EntryCount, 21),
                   fixed("page at {} declares 21 entries of 24 bytes, which does not fit \u2014 skipped"), 4},
        WalkDamage{"EntrySize255NotFitting", Tree::Node, Page::Root,
                   [](FileImage& image, std::uint64_t ib) {
                     // Two entries of 255 bytes need 510, over the 488 available. The size is far
                     // above the minimum, so only the fit can be at fault. The refresh is left to
                     // the second edit.
                     set_field(PageField::EntrySize, 255, false)(image, ib);
                     set_field(PageField::EntryCount, 2)(image, ib);
                   },
                   fixed("page at {} declares 2 entries of 255 bytes, which does not fit \u2014 skipped"), 0},
        WalkDamage{"LeafOfTheWrongTree", Tree::Node, Page::SecondLeaf, set_field(PageField::Type, 0x80, false),
                   fixed("page at {} has mismatched type bytes (0x80/0x81) \u2014 not a page"), 6},
        WalkDamage{"BothTypeBytesWrong", Tree::Node, Page::FirstIntermediate,
                   [](FileImage& image, std::uint64_t ib) {
                     // Both bytes are changed so that they agree with each other. The page then
                     // passes the mismatch check and is caught by the comparison with the type
                     // this tree expects.
                     set_field(PageField::Type, 0x80, false)(image, ib);
                     set_field(PageField::TypeRepeat, 0x80)(image, ib);
                   },
                   fixed("expected a 0x81 page at offset {} but found 0x80"), 4},
        WalkDamage{"BlockPageTypedAsNodePage", Tree::Block, Page::SecondLeaf,
                   [](FileImage& image, std::uint64_t ib) {
                     set_field(PageField::Type, 0x81, false)(image, ib);
                     set_field(PageField::TypeRepeat, 0x81)(image, ib);
                   },
                   fixed("expected a 0x80 page at offset {} but found 0x81"), 6},
        WalkDamage{"PageUnderAnotherId", Tree::Block, Page::SecondLeaf, set_field(PageField::Bid, 0x44),
                   [](const FileImage& image, std::uint64_t ib) {
                     // The message prints ids in decimal, so the patched 0x44 reads as 68. The
                     // other id is the one the parent's entry holds, which the layout still
                     // records.
                     return fmt::format(
                         "page at {} claims block id 68 but was reached as {} \u2014 index points at "
                         "the wrong place",
                         ib, image.layout().block_tree.leaves()[1].bid);
                   },
                   6},
        WalkDamage{"LevelZeroMakesALeafOfAnIntermediatePage", Tree::Node, Page::FirstIntermediate,
                   set_field(PageField::Level, 0),
                   fixed("page at {} declares 24-byte entries, too small for 28 \u2014 skipped"), 4}),
    [](const ::testing::TestParamInfo<WalkDamage>& param_info) { return std::string(param_info.param.name); });

TEST(BtreeWalk, RootOffsetOutsideTheFile) {
  for (const bool node_tree : {true, false}) {
    // Besides zero, one offset far past the end and one that wraps: UINT64_MAX - 100 plus a
    // 512-byte page comes to 411, which would look like a place inside the file.
    for (const std::uint64_t ib : {std::uint64_t{0}, std::uint64_t{1} << 40, UINT64_MAX - 100}) {
      SCOPED_TRACE(fmt::format("{} tree, root at {}", node_tree ? "node" : "block", ib));
      FileImage image = three_level_archive();
      image.patch_header_field(node_tree ? pst_writer::HeaderField::NodeRootIb : pst_writer::HeaderField::BlockRootIb,
                               ib);
      // The header was changed, so its checksums are renewed to leave the root offset as the only
      // thing wrong.
      image.refresh_header_checksums();
      ASSERT_OPENS(file, image);
      pff::NodeScan scan;
      if (node_tree) {
        EXPECT_TRUE(file.scan_nodes(scan).has_value());
      }
      // Only the tree with the moved root is walked. The other one is intact and would yield its
      // eight entries, which the zero expected below does not allow for.
      const std::size_t blocks = node_tree ? 0 : file.collect_block_entries().value().size();
      EXPECT_THAT(
          file.problems().texts(),
          ElementsAre(fmt::format("page offset {} is outside the file (file is {} bytes)", ib, image.bytes().size())));
      EXPECT_TRUE(scan.folders.empty());
      EXPECT_EQ(blocks, 0u);
    }
  }
}

TEST(BtreeWalk, RootsSwapped) {
  FileImage image = three_level_archive();
  const auto node_root = image.layout().node_tree.root;
  const auto block_root = image.layout().block_tree.root;
  // Id and offset are swapped together, so each root matches the id it is reached by and only the
  // page type gives the swap away.
  image.patch_header_field(pst_writer::HeaderField::NodeRootBid, block_root.bid);
  image.patch_header_field(pst_writer::HeaderField::NodeRootIb, block_root.ib);
  image.patch_header_field(pst_writer::HeaderField::BlockRootBid, node_root.bid);
  image.patch_header_field(pst_writer::HeaderField::BlockRootIb, node_root.ib);
  image.refresh_header_checksums();
  ASSERT_OPENS(file, image);
  pff::NodeScan scan;
  EXPECT_TRUE(file.scan_nodes(scan).has_value());
  EXPECT_TRUE(file.collect_block_entries().value().empty());
  EXPECT_TRUE(scan.folders.empty());
  // The order follows the calls above: the node walk reports first, then the block walk.
  EXPECT_THAT(file.problems().texts(),
              ElementsAre(fmt::format("expected a 0x81 page at offset {} but found 0x80", block_root.ib),
                          fmt::format("expected a 0x80 page at offset {} but found 0x81", node_root.ib)));
}

TEST(BtreeWalk, ChildPointingBackAtAnAncestor) {
  FileImage image = three_level_archive();
  const auto root = image.layout().node_tree.root;
  // The second entry of the second intermediate page now points at the root.
  const auto& second = image.layout().node_tree.levels[1][1];
  // An intermediate entry has 24 bytes, with the child's id at byte 8 and its offset at byte 16,
  // so the second entry's fields start at 24 + 8 and 24 + 16. Both are set so that the target is a
  // valid page and the repeated visit is the only fault.
  image.patch_u64(second.ib + 24 + 8, root.bid);
  image.patch_u64(second.ib + 24 + 16, root.ib);
  image.refresh_page_checksum(second.ib);
  ASSERT_OPENS(file, image);
  pff::NodeScan scan;
  EXPECT_TRUE(file.scan_nodes(scan).has_value());
  EXPECT_THAT(file.problems().texts(),
              ElementsAre(fmt::format("B-tree loops back to offset {} \u2014 stopped", root.ib)));
  // The patched entry used to lead to the last leaf, so just that leaf's two nodes are lost; the
  // three leaves before it are read as usual.
  EXPECT_EQ(folder_nids(scan), nids_without_leaves({3}));
}

TEST(BtreeWalk, TwoEntriesOfOnePageReadItOnce) {
  FileImage image = three_level_archive();
  const auto& first_leaf = image.layout().block_tree.leaves()[0];
  const auto& parent = image.layout().block_tree.levels[1][0];
  // The second entry now names the first leaf again. That leaf is a sibling, not an ancestor, so
  // this needs a visited set kept for the whole walk and not merely for the path from the root.
  image.patch_u64(parent.ib + 24 + 8, first_leaf.bid);
  image.patch_u64(parent.ib + 24 + 16, first_leaf.ib);
  image.refresh_page_checksum(parent.ib);
  ASSERT_OPENS(file, image);
  // The first leaf counts once and the second can no longer be reached, so 8 - 2 = 6.
  EXPECT_EQ(file.collect_block_entries().value().size(), 6u);
  EXPECT_THAT(file.problems().texts(),
              ElementsAre(fmt::format("B-tree loops back to offset {} \u2014 stopped", first_leaf.ib)));
}

TEST(BtreeWalk, PageThatListsItself) {
  for (const bool node_tree : {true, false}) {
    SCOPED_TRACE(node_tree ? "node tree" : "block tree");
    FileImage image = three_level_archive();
    const auto& layout = node_tree ? image.layout().node_tree : image.layout().block_tree;
    const auto root = layout.root;
    // The first entry starts at byte 0 of the page, so its child id is at 8 and its offset at 16.
    // The root must already be marked as visited when its entries are followed, or it would be
    // read a second time.
    image.patch_u64(root.ib + 8, root.bid);
    image.patch_u64(root.ib + 16, root.ib);
    image.refresh_page_checksum(root.ib);
    ASSERT_OPENS(file, image);
    pff::NodeScan scan;
    std::size_t entries = 0;
    if (node_tree) {
      EXPECT_TRUE(file.scan_nodes(scan).has_value());
      entries = scan.folders.size();
    } else {
      entries = file.collect_block_entries().value().size();
    }
    EXPECT_THAT(file.problems().texts(),
                ElementsAre(fmt::format("B-tree loops back to offset {} \u2014 stopped", root.ib)));
    EXPECT_EQ(entries, 4u) << "the root's second child is still read";
  }
}

TEST(BtreeWalk, DepthLimit) {
  struct Case {
    unsigned extra_levels;  // single-entry pages above one leaf: the leaf's depth
    bool stopped;
  };
  // With the root at depth 0, the leaf's depth equals `extra_levels`. 32 is the last depth read
  // and 33 the first refused; at 40 the page refused is an intermediate one and not the leaf.
  for (const Case c : {Case{31, false}, Case{32, false}, Case{33, true}, Case{40, true}}) {
    SCOPED_TRACE(c.extra_levels);
    pst_writer::ArchiveBuilder builder(
        {.node_tree = {.extra_root_levels = c.extra_levels}, .block_tree = {.extra_root_levels = c.extra_levels}});
    builder.add_node({.nid = 0x122, .bid_data = builder.add_block(ndb_test::numbered_bytes(10)), .nid_parent = 0x122});
    const FileImage image = builder.build();
    ASSERT_EQ(image.layout().node_tree.levels.size(), c.extra_levels + 1);
    ASSERT_OPENS(file, image);
    pff::NodeScan scan;
    EXPECT_TRUE(file.scan_nodes(scan).has_value());
    const std::size_t blocks = file.collect_block_entries().value().size();
    if (!c.stopped) {
      EXPECT_THAT(file.problems().texts(), IsEmpty());
      EXPECT_EQ(scan.folders.size(), 1u);
      EXPECT_EQ(blocks, 1u);
      continue;
    }
    // The page at depth 33 is not read, whatever it is.
    const auto depth33 = [&](const pst_writer::TreeLayout& tree) {
      // Level 0 is the leaf, so the page at depth d is `levels[extra_levels - d]`: with 33 extra
      // levels that is `levels[0]`, with 40 it is `levels[7]`. The subtraction is unsigned and
      // would wrap below 33, but those cases have already left through `continue`.
      return tree.levels[c.extra_levels - 33].front().ib;
    };
    EXPECT_THAT(file.problems().texts(),
                ElementsAre(fmt::format("B-tree deeper than 32 levels at offset {} \u2014 stopped",
                                        depth33(image.layout().node_tree)),
                            fmt::format("B-tree deeper than 32 levels at offset {} \u2014 stopped",
                                        depth33(image.layout().block_tree))));
    EXPECT_TRUE(scan.folders.empty());
    EXPECT_EQ(blocks, 0u);
  }
}

TEST(BtreeWalk, FourKPagesCountWithSixteenBits) {
  pst_writer::ArchiveBuilder builder({.format = pff::PstFormat::Unicode4k});
  // The ids are dropped because no node refers to these blocks; only their entries in the block
  // tree matter.
  for (int i = 0; i < 169; ++i) (void)builder.add_block(ndb_test::numbered_bytes(4));
  FileImage image = builder.build();
  ASSERT_EQ(image.layout().block_tree.levels.size(), 1u) << "169 entries of 24 bytes fill one 4 KiB leaf";
  // With a single level the root is itself the leaf, so this is the page whose count is patched
  // below.
  const std::uint64_t leaf = image.layout().block_tree.root.ib;
  {
    // The full leaf is read first, in its own scope, before the same image is patched and opened
    // again.
    ASSERT_OPENS(file, image);
    EXPECT_EQ(file.collect_block_entries().value().size(), 169u);
    EXPECT_THAT(file.problems().texts(), IsEmpty());
  }
  // 170 entries need 4080 bytes, less than the 4096 of the page but more than its entry area. The
  // limit must therefore be the area and not the page size.
  image.patch_page_field(leaf, PageField::EntryCount, 170);
  image.refresh_page_checksum(leaf);
  ASSERT_OPENS(file, image);
  EXPECT_TRUE(file.collect_block_entries().value().empty());
  EXPECT_THAT(
      file.problems().texts(),
      ElementsAre(fmt::format("page at {} declares 170 entries of 24 bytes, which does not fit \u2014 skipped", leaf)));
}

TEST(BtreeWalk, NodeWalkExpectingBlockPagesUsesTheSmallerLeafMinimum) {
  const FileImage image = three_level_archive();
  ASSERT_OPENS(file, image);
  const auto& leaf = image.layout().block_tree.leaves()[0];
  std::unordered_set<std::uint64_t> visited;
  pff::NodeScan scan;
  // Calls the walk directly, because `scan_nodes` expects node pages and would refuse this one by
  // its type. The leaf minimum follows the page type passed in, so the 24-byte entries are held
  // against 20 and not against the 28 of a node leaf.
  EXPECT_TRUE(
      PstFileInternals::walk_node_btree(file, leaf.bid, leaf.ib, pff::page::kBlockBtree, 0, visited, scan).has_value());
  EXPECT_THAT(file.problems().texts(), IsEmpty()) << "24-byte leaf entries pass the minimum of 20";
  EXPECT_EQ(visited.size(), 1u);
}

// --- the set of visited pages ------------------------------------------------------------------

void expect_answers_as_a_set(const std::vector<std::uint64_t>& offsets) {
  PageSet pages;
  std::set<std::uint64_t> expected;
  for (const std::uint64_t offset : offsets) {
    // `insert` must say whether the offset was new, just as the second half of `std::set::insert`
    // does. The assertion ends this helper at the first difference, since later answers would
    // depend on it.
    ASSERT_EQ(pages.insert(offset), expected.insert(offset).second) << offset;
  }
  EXPECT_EQ(pages.size(), expected.size());
  std::set<std::uint64_t> listed;
  // Inserting into a second set shows whether `for_each` gives an offset twice. The order it uses
  // is left open, because the comparison is between sorted sets.
  pages.for_each([&listed](std::uint64_t offset) { EXPECT_TRUE(listed.insert(offset).second) << offset; });
  EXPECT_EQ(listed, expected);
}

TEST(PageSet, AnswersAsASet) {
  // Zero and the all-ones value are the ones a hash table might reserve to mark an empty slot;
  // here they have to count as ordinary offsets, repeats included.
  const std::vector<std::vector<std::uint64_t>> cases{
      {}, {512}, {512, 512}, {0, 0, 512, 0}, {~std::uint64_t{0}, ~std::uint64_t{0} - 511, ~std::uint64_t{0}},
  };
  for (const auto& offsets : cases) expect_answers_as_a_set(offsets);
}

TEST(PageSet, ManyOffsetsWithRepeatsAnswerAsASet) {
  // Past 128 Ki offsets the table needs a mapped buffer of its own.
  std::mt19937_64 random(20261218);
  std::vector<std::uint64_t> offsets;
  // The loop ends on the number of offsets, not of pages. A page adds about 1.26 offsets on
  // average, so roughly 238,000 of the 300,000 are distinct page offsets, well past the 128 Ki
  // mark.
  for (std::uint64_t page = 0; offsets.size() < 300'000; ++page) {
    offsets.push_back(page * 512);
    // The remainder lies between 0 and `page`, whose offsets have all been added already, so this
    // is certain to be a repeat. `page + 1` also keeps the divisor from being zero on the first
    // pass.
    if (random() % 4 == 0) offsets.push_back((random() % (page + 1)) * 512);  // one seen before
    if (random() % 100 == 0) offsets.push_back(random());                     // anywhere
  }
  expect_answers_as_a_set(offsets);
}

}  // namespace
