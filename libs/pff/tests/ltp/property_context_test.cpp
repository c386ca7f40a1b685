// property_context_test.cpp - opening property contexts written by the test writer: values of
// every type in the record, the heap and subnodes, damaged values, and damaged structure.
#include <fmt/format.h>

#include <bit>

#include "ltp_test_support.hpp"
#include "pff/heap.hpp"
#include "pff/property_context.hpp"

namespace {

using ltp_test::Bytes;
using ltp_test::kTestNode;
using ltp_test::numbered_bytes;
using ltp_test::TestArchive;
using pst_writer::ltp::PcOptions;
using pst_writer::ltp::Placement;
using pst_writer::ltp::Property;
using pst_writer::ltp::PropertyContextWriter;
using V = pff::PropValue;

// Writes the context as one node, opens the archive again and reads the node back. An archive that
// does not open comes back as a ReadError, so the caller's own check on the result reports it, and
// a test expecting some other error text still fails.
pff::ReadResult<pff::PropertyContext> round_trip(const PropertyContextWriter& pc,
                                                 pst_writer::ArchiveOptions options = {}) {
  TestArchive archive(std::move(options));
  const pff::NbtEntry node = archive.add(kTestNode, pc);
  auto file = archive.open();
  if (!file) return std::unexpected(pff::ReadError::io("archive did not open: " + file.error()));
  return pff::PropertyContext::open_node(*file, node);
}

// The property is what gets written and its id is what the value is looked up by, so ids must be
// unique within the list: a repeated one would replace an earlier value and upset the count of
// values.
struct ValueCase {
  const char* name;
  Property property;
  V expected;
};

// Property::reference fills the record's four value bytes directly, which allows contents the
// typed helpers would not write. Types of up to four bytes are read from those bytes: int16 takes
// the low two, so 0xABCD0005 is 5, and bool takes bit 0, so 0xFE is false. For larger types they
// hold an id: with its low five bits zero it names a heap allocation, otherwise a subnode.
// Reference 0 gives empty text or binary, but an empty Raw for time and int64, which need eight
// bytes.
std::vector<ValueCase> value_cases() {
  // Larger than a data block in each of the formats tested, so the subnode's data has to be joined
  // from several blocks.
  const Bytes big = numbered_bytes(20000, 3);
  return {
      {"int16 0xFFFF is -1", Property::int16(0x0001, -1), {V::Int{-1}}},
      {"int16 uses two bytes of four", Property::reference(0x001E, 0x0002, 0xABCD0005), {V::Int{5}}},
      {"int32 0xFFFFFFFF is -1", Property::reference(0x0002, 0x0003, 0xFFFFFFFF), {V::Int{-1}}},
      {"error code", Property::error_code(0x0003, 0x80040107), {V::Int{static_cast<std::int32_t>(0x80040107)}}},
      {"type 0x0000 in the record", Property::reference(0x0004, 0x0000, 9), {V::Int{9}}},
      {"null in the record", Property::reference(0x0005, 0x0001, 0xFFFFFFFE), {V::Int{-2}}},
      {"float32", Property::float32(0x0006, 0.25f), {V::Float{0.25}}},
      {"bool reads bit 0 only", Property::reference(0x0007, 0x000B, 0xFE), {V::Bool{false}}},
      {"bool true", Property::boolean(0x0008, true), {V::Bool{true}}},
      {"float64 in the heap", Property::float64(0x0009, -2.5), {V::Float{-2.5}}},
      {"currency", Property::currency(0x000A, -7), {V::Int{-7}}},
      {"int64", Property::int64(0x000B, 0x1122334455667788), {V::Int{0x1122334455667788}}},
      {"time", Property::time(0x000C, 0x01D0000000000000), {V::Time{0x01D0000000000000}}},
      {"time of 7 bytes", Property::stored(0x000D, 0x0040, numbered_bytes(7)), {V::Raw{0x0040, numbered_bytes(7)}}},
      {"object", Property::object(0x000E, 0x8025, 77), {V::Object{0x8025, 77}}},
      {"object of 12 bytes",
       Property::stored(0x000F, 0x000D, numbered_bytes(12)),
       {V::Raw{0x000D, numbered_bytes(12)}}},
      {"guid",
       Property::guid(0x0010, pst_writer::ltp::Guid{1, 2, 3}),
       {V::Bytes{Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}},
      {"unicode in the heap", Property::unicode(0x0011, "Grüße €"), {V::Unicode{"Grüße €"}}},
      {"unicode in a subnode",
       Property::unicode(0x0012, "subnode text", Placement::Subnode),
       {V::Unicode{"subnode text"}}},
      {"string8 keeps its trailing zeros",
       Property::string8(0x0013, std::string_view("abc\0\0\0", 6)),
       {V::String8{{'a', 'b', 'c', 0, 0, 0}}}},
      {"binary over several blocks of a subnode", Property::binary(0x0014, big), {V::Bytes{big}}},
      {"binary of zero length in the heap", Property::binary(0x0015, Bytes{}, Placement::Heap), {V::Bytes{{}}}},
      {"multi-valued string",
       Property::stored(0x0016, 0x101F, numbered_bytes(10)),
       {V::Raw{0x101F, numbered_bytes(10)}}},
      {"reference 0, unicode", Property::reference(0x0017, 0x001F, 0), {V::Unicode{""}}},
      {"reference 0, string8", Property::reference(0x0018, 0x001E, 0), {V::String8{{}}}},
      {"reference 0, binary", Property::reference(0x0019, 0x0102, 0), {V::Bytes{{}}}},
      {"reference 0, time", Property::reference(0x001A, 0x0040, 0), {V::Raw{0x0040, {}}}},
      {"reference 0, int64", Property::reference(0x001B, 0x0014, 0), {V::Raw{0x0014, {}}}},
      {"heap id that is not there",
       Property::reference(0x001C, 0x001F, 0x000F0020),
       {V::Unreadable{"heap id 0x000F0020 wants block 15, node has 1"}}},
      {"subnode the tree lacks", Property::reference(0x001D, 0x0102, 0x00004321), {V::MissingSubnode{0x4321}}},
  };
}

// Runs the same list through small blocks, both encodings and the 4 KiB page format. The text
// expected for the bad heap id says the node has 1 block, so the heap values of all cases together
// must fit one block even at 4096 bytes; a large new heap value would change that message.
TEST(PropertyContextOpen, DecodesValuesOfEveryTypeAndPlace) {
  struct Format {
    const char* name;
    pst_writer::ArchiveOptions options;
  };
  const Format formats[] = {
      {"Unicode, small blocks", {.max_block_data = 4096}},
      {"Unicode, permuted", {.crypt_byte = 1}},
      {"4 KiB pages, cyclic", {.format = pff::PstFormat::Unicode4k, .crypt_byte = 2}},
  };
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    PropertyContextWriter pc;
    const auto cases = value_cases();
    for (const ValueCase& c : cases) pc.add(c.property);
    auto got = round_trip(pc, format.options);
    ASSERT_THAT(got, Succeeds());
    // Damaged values count too: each keeps its id and holds a value that tells what went wrong,
    // instead of dropping out of the context.
    EXPECT_EQ(got->size(), cases.size());
    for (const ValueCase& c : cases) {
      SCOPED_TRACE(c.name);
      const V* value = got->find(c.property.id);
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(*value, c.expected) << value->debug_text();
    }
  }
}

TEST(PropertyContextOpen, EmptyContextAndManyRecordsOverManyPages) {
  auto empty = round_trip(PropertyContextWriter());
  ASSERT_THAT(empty, Succeeds());
  EXPECT_TRUE(empty->empty());

  // 400 properties, 9 records a leaf, over a heap of 512-byte blocks.
  PropertyContextWriter pc(PcOptions{.heap = {.block_capacity = 512}, .tree = {.leaf_records = 9, .index_records = 4}});
  // Even ids lie in the record and odd ones in the heap, so both kinds are spread over the pages.
  // At 9 records a leaf, 400 records need 45 leaves, and with 4 entries an index page the tree
  // needs more than one index level.
  for (std::uint16_t id = 0x4000; id < 0x4000 + 400; ++id) {
    pc.add(id % 2 == 0 ? Property::int32(id, id) : Property::unicode(id, fmt::format("v{}", id)));
  }
  auto got = round_trip(pc);
  ASSERT_THAT(got, Succeeds());
  ASSERT_EQ(got->size(), 400U);
  EXPECT_EQ(got->get_int(0x4000), 0x4000);
  // 0x418F is 0x4000 + 399, the last id written. It is odd, so it holds text, and 16783 is the
  // same number in decimal.
  EXPECT_EQ(*got->find(0x418F), (V{V::Unicode{"v16783"}}));
}

// Later means later in the order the records are read, since each record replaces the value
// already held for its id. On one page that is the order they were written in.
TEST(PropertyContextOpen, LaterRecordOfAnIdWins) {
  PropertyContextWriter pc;
  pc.add(Property::int32(0x3001, 1)).add(Property::int32(0x3001, 2));
  auto got = round_trip(pc);
  ASSERT_THAT(got, Succeeds());
  EXPECT_EQ(got->get_int(0x3001), 2);

  // On two leaf pages the walk reads the second page first, so the first record comes last.
  PropertyContextWriter split(PcOptions{.tree = {.leaf_records = 1}});
  split.add(Property::int32(0x3001, 1)).add(Property::int32(0x3001, 2));
  auto walked = round_trip(split);
  ASSERT_THAT(walked, Succeeds());
  // Fixes the order of the page walk: reading the leaves from first to last would give 2 here.
  EXPECT_EQ(walked->get_int(0x3001), 1);
}

// A full record is a 2-byte key, a 2-byte type and a 4-byte value. Two bytes after the key leave
// no room for the value, so the records are passed over, and the context opens empty without an
// error.
TEST(PropertyContextOpen, SkipsRecordsShorterThanEightBytes) {
  PropertyContextWriter pc(PcOptions{.entry_size = 2});  // 4-byte records
  pc.add(Property::int32(0x3001, 1)).add(Property::int32(0x3002, 2));
  auto got = round_trip(pc);
  ASSERT_THAT(got, Succeeds());
  EXPECT_TRUE(got->empty());
}

TEST(PropertyContextOpen, DefersOnlySubnodeValuesOfListedIds) {
  // At 1000 bytes a block the 2500-byte value takes three blocks, so its bid names the XBLOCK over
  // them, and the size kept in Deferred must be the total, not that of one block.
  TestArchive archive({.max_block_data = 1000});
  PropertyContextWriter pc;
  pc.add(Property::binary(0x1013, numbered_bytes(2500), Placement::Subnode));
  pc.add(Property::binary(0x1009, numbered_bytes(50), Placement::Heap));
  pc.add(Property::binary(0x0E0A, numbered_bytes(60), Placement::Subnode));
  // The context is written by hand, not through archive.add, because the check on Deferred needs
  // the bid the writer gave the subnode.
  const auto written = pc.write(archive.builder, archive.ids);
  const pff::NbtEntry node = pst_writer::ltp::add_context_node(archive.builder, {.nid = kTestNode}, written);
  ASSERT_ARCHIVE_OPENS(file, archive);
  // 0x1009 is listed but lies in the heap, so it is read at once. 0x0E0A lies in a subnode but is
  // not listed, so it is read too.
  const std::uint16_t deferred[] = {0x1013, 0x1009};
  auto got = pff::PropertyContext::open(file, node.bid_data, node.bid_sub, deferred);
  ASSERT_THAT(got, Succeeds());
  ASSERT_EQ(written.subnodes.size(), 2U);
  // Records, and so subnodes, go in id order: 0x0E0A's first, 0x1013's (under an XBLOCK) last.
  EXPECT_EQ(*got->find(0x1013), (V{V::Deferred{written.subnodes[1].bid_data, 2500}}));
  EXPECT_EQ(*got->find(0x1009), (V{V::Bytes{numbered_bytes(50)}}));
  EXPECT_EQ(*got->find(0x0E0A), (V{V::Bytes{numbered_bytes(60)}}));
}

// Damage under a single value stays with that value: the open succeeds and the value becomes
// Unreadable with the text of the error.
TEST(PropertyContextOpen, DamagedSubnodeValuesBecomeValues) {
  TestArchive archive;
  constexpr pff::Bid kAbsentBlock = 0x7770;
  PropertyContextWriter pc;
  pc.add(Property::reference(0x1000, 0x0102, 0x3FF));  // the subnode exists, its data does not
  pc.add(Property::reference(0x1001, 0x0102, 0x3FF));
  const pst_writer::SubnodeEntry dangling[] = {{0x3FF, kAbsentBlock, 0}};
  const pff::NbtEntry node = archive.add(kTestNode, pc, dangling);
  ASSERT_ARCHIVE_OPENS(file, archive);
  // The expected texts come from the file's own calls, so the test does not depend on their
  // wording. 0x1000 is read and meets the error of reading the data; 0x1001 is deferred, so only
  // its size is asked for and it meets the error of that call.
  const auto read_error = file.read_node_data(kAbsentBlock);
  const auto size_error = file.data_size(kAbsentBlock);
  ASSERT_FALSE(read_error.has_value());
  ASSERT_FALSE(size_error.has_value());
  const std::uint16_t deferred[] = {0x1001};
  auto got = pff::PropertyContext::open(file, node.bid_data, node.bid_sub, deferred);
  ASSERT_THAT(got, Succeeds());
  EXPECT_EQ(*got->find(0x1000), (V{V::Unreadable{read_error.error().text}}));
  EXPECT_EQ(*got->find(0x1001), (V{V::Unreadable{size_error.error().text}}));
}

// A reference writes no subnode, so this node has no tree to search. The value becomes
// MissingSubnode with the id it asked for, and the property beside it is still read.
TEST(PropertyContextOpen, SubnodeReferenceWithoutSubnodeTree) {
  PropertyContextWriter pc;
  pc.add(Property::reference(0x1000, 0x001F, 0x0000ABC1)).add(Property::int32(0x1001, 5));
  auto got = round_trip(pc);
  ASSERT_THAT(got, Succeeds());
  EXPECT_EQ(*got->find(0x1000), (V{V::MissingSubnode{0xABC1}}));
  EXPECT_EQ(got->get_int(0x1001), 5);
}

// Unlike a subnode the tree lacks, a tree that cannot be read fails the whole open, because no
// subnode value could then be told from a missing one.
TEST(PropertyContextOpen, UnreadableSubnodeTreeFailsTheOpen) {
  TestArchive archive;
  PropertyContextWriter pc;
  pc.add(Property::unicode(0x3001, "x", Placement::Subnode));
  pff::NbtEntry node = archive.add(kTestNode, pc);
  ASSERT_ARCHIVE_OPENS(file, archive);
  constexpr pff::Bid kAbsentTree = 0x7776;
  const auto tree_error = file.read_subnode_tree(kAbsentTree);
  ASSERT_FALSE(tree_error.has_value());
  // Only the tree's bid is replaced, while the node's data is sound, so the error can come from
  // nothing but the tree.
  EXPECT_THAT(pff::PropertyContext::open_bids(file, node.bid_data, kAbsentTree), HasError(tree_error.error()));
  // Without a subnode value the tree is never read.
  PropertyContextWriter plain;
  plain.add(Property::unicode(0x3001, "x"));
  TestArchive other;
  const pff::NbtEntry plain_node = other.add(kTestNode, plain);
  ASSERT_ARCHIVE_OPENS(other_file, other);
  EXPECT_THAT(pff::PropertyContext::open_bids(other_file, plain_node.bid_data, kAbsentTree), Succeeds());
}

// Each case damages one part of the heap or the B-tree, and the exact message shows which check
// refused it. A patch runs on the finished heap image, so the rest of the context stays as the
// writer made it. The heap ids can be worked out by hand: 0x0000FFE0 shifted right by five bits is
// allocation 2047 in block 0, and 0x41 has low five bits of 1, which makes it a subnode id.
TEST(PropertyContextOpen, RejectsDamagedStructure) {
  struct Case {
    const char* name;
    PcOptions options;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"client signature", {.client_signature = 0x7C}, "heap holds client type 0x7C, not a property context"},
      {"four-byte keys", {.key_size = 4}, "property B-tree has 4-byte keys, expected 2"},
      {"one-byte keys", {.key_size = 1}, "property B-tree has 1-byte keys, expected 2"},
      {"heap signature",
       {.patch_heap = [](pst_writer::ltp::HeapImage& h, const auto&) { h.set_signature(0x00); }},
       "not a heap: signature byte is 0x00, expected 0xEC"},
      {"B-tree header type",
       {.patch_heap = [](pst_writer::ltp::HeapImage& h, const auto& tree) { h.bytes_of(tree.header)[0] = 0xB4; }},
       "not a B-tree on heap: type byte is 0xB4, expected 0xB5"},
      {"user root names no allocation",
       {.patch_heap = [](pst_writer::ltp::HeapImage& h, const auto&) { h.set_user_root(0x0000FFE0); }},
       "heap id 0x0000FFE0 wants allocation 2047 of 3 in block 0"},
      {"user root is a subnode id",
       {.patch_heap = [](pst_writer::ltp::HeapImage& h, const auto&) { h.set_user_root(0x41); }},
       "0x00000041 is a subnode id, not a heap id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PropertyContextWriter pc(c.options);
    // The message "of 3" counts on these two properties: the tree header, the leaf page and the
    // text "two" are the heap's allocations, and the int32 lies in its record. Another heap value
    // would change the count.
    pc.add(Property::int32(0x3001, 1)).add(Property::unicode(0x3002, "two"));
    EXPECT_THAT(round_trip(pc), HasError(c.error));
  }
}

TEST(PropertyContextOpen, NodeDataThatCannotBeReadFailsTheOpen) {
  TestArchive archive;
  ASSERT_ARCHIVE_OPENS(file, archive);
  constexpr pff::Bid kAbsent = 0x7770;
  const auto error = file.read_node_data(kAbsent);
  ASSERT_FALSE(error.has_value());
  EXPECT_THAT(pff::PropertyContext::open_bids(file, kAbsent, 0), HasError(error.error()));
  // Bid 0 means there is no data at all, so it has its own message and not that of a block the
  // file lacks.
  EXPECT_THAT(pff::PropertyContext::open_bids(file, 0, 0), HasError("node has no data blocks"));
}

TEST(PropertyContextSource, ReadsTextWithTheContextsCodePage) {
  PropertyContextWriter pc;
  // The code page is a property of the same context, and text() has to find it there: in
  // windows-1251 the byte 0xC0 is U+0410, in UTF-8 D0 90.
  pc.add(Property::int32(0x3FFD, 1251))
      .add(Property::string8(0x0037, "\xC0"))
      .add(Property::unicode(0x0E1D, ""))
      .add(Property::boolean(0x0E1F, true))
      .add(Property::time(0x0E06, 42));
  auto got = round_trip(pc);
  ASSERT_THAT(got, Succeeds());
  // Read through the base class, the way code that knows only PropertySource sees a context. A
  // Bool serves as an integer, but an integer does not serve as a time.
  const pff::PropertySource& source = *got;
  EXPECT_EQ(source.text(0x0037), "\xD0\x90");
  EXPECT_EQ(source.text(0x0E1D), std::nullopt);  // empty text is none
  EXPECT_EQ(source.integer(0x0E1F), 1);
  EXPECT_EQ(source.integer(0x3FFD), 1251);
  EXPECT_EQ(source.time(0x0E06), 42U);
  EXPECT_EQ(source.time(0x3FFD), std::nullopt);
}

}  // namespace
