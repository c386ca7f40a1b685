// table_context_test.cpp - opening table contexts written by the test writer: cells of every
// type, row matrices in the heap and in subnodes, column descriptors that lie, damaged cells
// and damaged structure.
#include <fmt/format.h>

#include "ltp_test_support.hpp"
#include "pff/table_context.hpp"

namespace {

using ltp_test::Bytes;
using ltp_test::kTestNode;
using ltp_test::numbered_bytes;
using ltp_test::TestArchive;
using pst_writer::ltp::Placement;
using pst_writer::ltp::Property;
using pst_writer::ltp::RowMatrix;
using pst_writer::ltp::TableContextWriter;
using pst_writer::ltp::TcLayout;
using pst_writer::ltp::TcOptions;
using pst_writer::ltp::TcRow;
using V = pff::PropValue;

pff::ReadResult<pff::TableContext> round_trip(const TableContextWriter& table,
                                              pst_writer::ArchiveOptions options = {}) {
  TestArchive archive(std::move(options));
  const pff::NbtEntry node = archive.add(kTestNode, table);
  auto file = archive.open();
  if (!file) return std::unexpected(pff::ReadError::io("archive did not open: " + file.error()));
  return pff::TableContext::open(*file, node.bid_data, node.bid_sub);
}

const V* cell(const pff::Row& row, std::uint16_t id) { return row.props.find(id); }

TEST(TableContextOpen, DecodesCellsOfEveryType) {
  const Bytes big = numbered_bytes(5000, 1);
  TableContextWriter table(TcLayout::automatic({{0x67F2, 0x0003},
                                                {0x0001, 0x0002},
                                                {0x0002, 0x0003},
                                                {0x0003, 0x0004},
                                                {0x0004, 0x000A},
                                                {0x0005, 0x000B},
                                                {0x0006, 0x0005},
                                                {0x0007, 0x0007},
                                                {0x0008, 0x0006},
                                                {0x0009, 0x0014},
                                                {0x000A, 0x0040},
                                                {0x000B, 0x001F},
                                                {0x000C, 0x001E},
                                                {0x000D, 0x0102},
                                                {0x000E, 0x000D},
                                                {0x000F, 0x101F},
                                                {0x0010, 0x001F}}));
  table.add_row(
      {.row_id = 0x1234,
       .cells = {Property::int16(0x0001, -3), Property::int32(0x0002, -70000), Property::float32(0x0003, 0.5f),
                 Property::error_code(0x0004, 0x80004005), Property::boolean(0x0005, true),
                 Property::float64(0x0006, 2.25), Property::float64(0x0007, 3.5), Property::currency(0x0008, -9),
                 Property::int64(0x0009, 1LL << 40), Property::time(0x000A, 0x01D9000000000000),
                 Property::unicode(0x000B, "Ann"), Property::string8(0x000C, std::string_view("ab\0", 3)),
                 Property::binary(0x000D, big), Property::object(0x000E, 0x8045, 12),
                 Property::stored(0x000F, 0x101F, numbered_bytes(6)),
                 Property::unicode(0x0010, "in a subnode", Placement::Subnode)}});
  table.add_row({.row_id = 0x99, .cells = {Property::int32(0x0002, 1)}});
  auto got = round_trip(table);
  ASSERT_THAT(got, Succeeds());
  EXPECT_EQ(got->columns.size(), 17U);
  EXPECT_EQ(got->columns[0], (pff::TableColumn{0x67F2, 0x0003, 0, 4, 0}));
  ASSERT_EQ(got->rows.size(), 2U);
  const pff::Row& row = got->rows[0];
  EXPECT_EQ(row.row_id, 0x1234U);
  const std::pair<std::uint16_t, V> expected[] = {
      {0x67F2, {V::Int{0x1234}}},
      {0x0001, {V::Int{-3}}},
      {0x0002, {V::Int{-70000}}},
      {0x0003, {V::Float{0.5}}},
      {0x0004, {V::Int{static_cast<std::int32_t>(0x80004005)}}},
      {0x0005, {V::Bool{true}}},
      {0x0006, {V::Float{2.25}}},
      {0x0007, {V::Float{3.5}}},
      {0x0008, {V::Int{-9}}},
      {0x0009, {V::Int{1LL << 40}}},
      {0x000A, {V::Time{0x01D9000000000000}}},
      {0x000B, {V::Unicode{"Ann"}}},
      {0x000C, {V::String8{{'a', 'b', 0}}}},
      {0x000D, {V::Bytes{big}}},
      {0x000E, {V::Object{0x8045, 12}}},
      {0x000F, {V::Raw{0x101F, numbered_bytes(6)}}},
      {0x0010, {V::Unicode{"in a subnode"}}},
  };
  EXPECT_EQ(row.props.size(), std::size(expected));
  for (const auto& [id, value] : expected) {
    SCOPED_TRACE(fmt::format("column 0x{:04X}", id));
    ASSERT_NE(cell(row, id), nullptr);
    EXPECT_EQ(*cell(row, id), value);
  }
  // Cells a row does not set have no value.
  EXPECT_EQ(got->rows[1].props.size(), 2U);
  EXPECT_EQ(*cell(got->rows[1], 0x0002), (V{V::Int{1}}));
}

TableContextWriter numbered_rows(std::size_t count, TcOptions options = {}) {
  TableContextWriter table(TcLayout::automatic({{0x3001, 0x0003}, {0x3002, 0x001F}}), std::move(options));
  for (std::size_t i = 0; i < count; ++i) {
    table.add_row({.row_id = static_cast<std::uint32_t>(100 + i),
                   .cells = {Property::int32(0x3001, static_cast<std::int32_t>(i)),
                             Property::unicode(0x3002, fmt::format("row {}", i))}});
  }
  return table;
}

TEST(TableContextOpen, ReadsRowMatricesWhereverTheyAre) {
  struct Case {
    const char* name;
    std::size_t rows;
    TcOptions options;
  };
  const Case cases[] = {
      {"no rows", 0, {}},
      {"in the heap", 5, {}},
      {"in the heap, with bytes after the last row", 5, {.matrix_padding = 7}},
      {"in a subnode of one block", 5, {.row_matrix = RowMatrix::Subnode}},
      {"in a subnode of several blocks, each with trailing bytes",
       11,
       {.row_matrix = RowMatrix::Subnode, .rows_per_block = 3, .matrix_padding = 5}},
      {"too many rows for the heap", 400, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = round_trip(numbered_rows(c.rows, c.options));
    ASSERT_THAT(got, Succeeds());
    EXPECT_EQ(got->columns.size(), 2U);
    ASSERT_EQ(got->rows.size(), c.rows);
    for (std::size_t i = 0; i < c.rows; ++i) {
      SCOPED_TRACE(fmt::format("row {}", i));
      EXPECT_EQ(got->rows[i].row_id, 100 + i);
      EXPECT_EQ(got->rows[i].props.get_i64(0x3001), static_cast<std::int64_t>(i));
      EXPECT_EQ(got->rows[i].get_string(0x3002, std::nullopt), fmt::format("row {}", i));
    }
  }
}

TEST(TableContextOpen, IgnoresBytesAfterTheLastWholeRow) {
  // Rows of 32 bytes in a 100-byte matrix: three rows, four bytes left over.
  TcLayout layout{
      .columns = {{0x3001, 0x0003, 4, 4, 0}}, .end_4b = 8, .end_2b = 8, .bitmap_start = 28, .row_width = 32};
  TableContextWriter table(layout, {.matrix_padding = 4});
  for (std::uint32_t i = 0; i < 3; ++i) {
    table.add_row({.row_id = i, .cells = {Property::int32(0x3001, static_cast<std::int32_t>(i + 10))}});
  }
  auto got = round_trip(table);
  ASSERT_THAT(got, Succeeds());
  ASSERT_EQ(got->rows.size(), 3U);
  EXPECT_EQ(got->rows[2].props.get_i64(0x3001), 12);
}

// Columns that lie about their cells: cut short, past the row, bits past the bitmap.
TEST(TableContextOpen, NeverReadsPastTheRowWhatEverColumnsSay) {
  // Row: id u32, bytes 4..7 = 44 33 22 11, bytes 8..9 = FE FF, bitmap at 10..11.
  TcLayout layout{.columns =
                      {
                          {0x1001, 0x0003, 4, 4, 0},   // replaced by the later 0x1001 column
                          {0x1002, 0x0003, 10, 4, 1},  // ends past the row
                          {0x1003, 0x0003, 4, 4, 16},  // bit past the bitmap
                          {0x1004, 0x001F, 8, 2, 2},   // a reference cell too narrow for a reference
                          {0x1005, 0x0003, 8, 2, 3},   // Int32 of two bytes
                          {0x1006, 0x000B, 4, 0, 4},   // Bool of no bytes
                          {0x1007, 0x0040, 4, 4, 5},   // time of four bytes
                          {0x1008, 0x0000, 4, 4, 6},
                          {0x1009, 0x0001, 8, 2, 7},
                          {0x1001, 0x0002, 8, 2, 8},
                          {0x100A, 0x0048, 4, 6, 9},
                          {0x100B, 0x0005, 4, 4, 10},   // double of four bytes
                          {0x100C, 0x0002, 9, 1, 11},   // Int16 of one byte
                          {0x100D, 0x0003, 12, 0, 12},  // empty cell at the very end of the row
                      },
                  .end_4b = 8,
                  .end_2b = 10,
                  .bitmap_start = 10,
                  .row_width = 12};
  TableContextWriter table(layout);
  table.add_row({.verbatim = Bytes{7, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF}});
  table.add_row({.verbatim = Bytes{8, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0x00, 0x00}});
  auto got = round_trip(table);
  ASSERT_THAT(got, Succeeds());
  ASSERT_EQ(got->rows.size(), 2U);
  const pff::PropertyMap::Map expected{
      {0x1001, {V::Int{-2}}},
      {0x1004, {V::Raw{0x001F, {0xFE, 0xFF}}}},
      {0x1005, {V::Int{0}}},
      {0x1006, {V::Bool{false}}},
      {0x1007, {V::Time{0}}},
      {0x1008, {V::Raw{0x0000, {0x44, 0x33, 0x22, 0x11}}}},
      {0x1009, {V::Raw{0x0001, {0xFE, 0xFF}}}},
      {0x100A, {V::Raw{0x0048, {0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF}}}},
      {0x100B, {V::Float{0.0}}},
      {0x100C, {V::Int{0}}},
      {0x100D, {V::Int{0}}},
  };
  EXPECT_EQ(got->rows[0].row_id, 7U);
  EXPECT_EQ(got->rows[0].props.values(), expected);
  EXPECT_TRUE(got->rows[1].props.empty());  // no bit set
}

TEST(TableContextOpen, ARowOfOnlyItsIdIsWideEnough) {
  TcLayout layout{.columns = {}, .end_4b = 4, .end_2b = 4, .bitmap_start = 4, .row_width = 4};
  TableContextWriter table(layout);
  table.add_row({.row_id = 1}).add_row({.row_id = 2});
  auto got = round_trip(table);
  ASSERT_THAT(got, Succeeds());
  ASSERT_EQ(got->rows.size(), 2U);
  EXPECT_EQ(got->rows[1].row_id, 2U);
  EXPECT_TRUE(got->rows[1].props.empty());
}

TEST(TableContextOpen, DamagedReferencesBecomeValues) {
  TestArchive archive;
  TableContextWriter table(TcLayout::automatic({{0x3001, 0x001F}, {0x3002, 0x0102}, {0x3003, 0x0003}}));
  table.add_row({.row_id = 1,
                 .cells = {Property::reference(0x3001, 0x001F, 0x00004321),
                           Property::reference(0x3002, 0x0102, 0x000F0020), Property::int32(0x3003, 5)}});
  table.add_row({.row_id = 2, .cells = {Property::reference(0x3001, 0x001F, 0), Property::int32(0x3003, 6)}});
  const pff::NbtEntry node = archive.add(kTestNode, table);
  ASSERT_ARCHIVE_OPENS(file, archive);
  {
    SCOPED_TRACE("no subnode tree");
    auto got = pff::TableContext::open(file, node.bid_data, node.bid_sub);
    ASSERT_THAT(got, Succeeds());
    ASSERT_EQ(got->rows.size(), 2U);
    EXPECT_EQ(*cell(got->rows[0], 0x3001), (V{V::MissingSubnode{0x4321}}));
    EXPECT_EQ(*cell(got->rows[0], 0x3002), (V{V::Unreadable{"heap id 0x000F0020 wants block 15, node has 1"}}));
    EXPECT_EQ(*cell(got->rows[1], 0x3001), (V{V::Unicode{""}}));
  }
  {
    SCOPED_TRACE("a subnode tree that cannot be read");
    constexpr pff::Bid kAbsentTree = 0x7776;
    const auto tree_error = file.read_subnode_tree(kAbsentTree);
    ASSERT_FALSE(tree_error.has_value());
    auto got = pff::TableContext::open(file, node.bid_data, kAbsentTree);
    ASSERT_THAT(got, Succeeds());  // the rows are in the heap, so only subnode cells suffer
    ASSERT_EQ(got->rows.size(), 2U);
    EXPECT_EQ(*cell(got->rows[0], 0x3001), (V{V::Unreadable{tree_error.error().text}}));
    EXPECT_EQ(*cell(got->rows[0], 0x3003), (V{V::Int{5}}));
    EXPECT_EQ(*cell(got->rows[1], 0x3003), (V{V::Int{6}}));
  }
}

TEST(TableContextOpen, RejectsDamagedStructure) {
  using pst_writer::ltp::HeapImage;
  struct Case {
    const char* name;
    TcLayout layout;
    TcOptions options;
    std::string error;
  };
  const TcLayout sound = TcLayout::automatic({{0x3001, 0x0003}, {0x3002, 0x001F}});
  auto layout_with = [&](std::uint16_t width, std::uint16_t bitmap) {
    TcLayout layout = sound;
    layout.row_width = width;
    layout.bitmap_start = bitmap;
    return layout;
  };
  const std::vector<Case> cases = {
      {"client signature", sound, {.client_signature = 0xBC}, "heap holds client type 0xBC, not a table context"},
      {"header of 21 bytes", sound, {.header_size = 21}, "table header is 21 bytes, expected at least 22"},
      {"header type", sound, {.header_type = 0x7B}, "not a table context: type byte is 0x7B, expected 0x7C"},
      {"more columns than the header holds",
       sound,
       {.column_count = 3},
       "table declares 3 columns that do not fit its header"},
      {"header cut inside the last column",
       sound,
       {.header_size = 22 + 8 + 7},
       "table declares 2 columns that do not fit its header"},
      {"rows of 0 bytes", layout_with(0, 0), {}, "table rows are 0 bytes with a bitmap at 0"},
      {"rows too narrow for their id", layout_with(3, 2), {}, "table rows are 3 bytes with a bitmap at 2"},
      {"bitmap past the row", layout_with(8, 9), {}, "table rows are 8 bytes with a bitmap at 9"},
      {"rows in a subnode that is not there",
       sound,
       {.hnid_rows = 0x0000FFFF},
       "table rows are in subnode 0x0000FFFF, which is not there"},
      {"rows in a heap id that is not there",
       sound,
       {.hnid_rows = 0x00030020},
       "heap id 0x00030020 wants block 3, node has 1"},
      {"user root names no allocation",
       sound,
       {.patch_heap = [](HeapImage& h) { h.set_user_root(0x7E0); }},
       "heap id 0x000007E0 wants allocation 63 of 2 in block 0"},
      {"heap signature",
       sound,
       {.patch_heap = [](HeapImage& h) { h.set_signature(0xEE); }},
       "not a heap: signature byte is 0xEE, expected 0xEC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableContextWriter table(c.layout, c.options);
    EXPECT_THAT(round_trip(table), HasError(c.error));
  }
  // A header of exactly 22 bytes and no columns is sound.
  TableContextWriter bare(TcLayout{}, {});
  auto got = round_trip(bare);
  ASSERT_THAT(got, Succeeds());
  EXPECT_TRUE(got->columns.empty());
}

TEST(TableContextOpen, RowMatrixSubnodeThatCannotBeReadFailsTheOpen) {
  TestArchive archive;
  auto table = numbered_rows(3, {.row_matrix = RowMatrix::Subnode});
  const auto written = table.write(archive.builder, archive.ids);
  ASSERT_EQ(written.subnodes.size(), 1U);
  constexpr pff::Bid kAbsentBlock = 0x7770;
  const pst_writer::SubnodeEntry broken[] = {{written.subnodes[0].nid, kAbsentBlock, 0}};
  pst_writer::ltp::WrittenContext without = written;
  without.subnodes.clear();
  const pff::NbtEntry node = pst_writer::ltp::add_context_node(archive.builder, {.nid = kTestNode}, without, broken);
  ASSERT_ARCHIVE_OPENS(file, archive);
  const auto read_error = file.read_node_data(kAbsentBlock);
  ASSERT_FALSE(read_error.has_value());
  EXPECT_THAT(pff::TableContext::open(file, node.bid_data, node.bid_sub), HasError(read_error.error()));
  constexpr pff::Bid kAbsentTree = 0x7776;
  const auto tree_error = file.read_subnode_tree(kAbsentTree);
  ASSERT_FALSE(tree_error.has_value());
  EXPECT_THAT(pff::TableContext::open(file, node.bid_data, kAbsentTree), HasError(tree_error.error()));
}

TEST(TableRowSource, ReadsTextIntegersAndTimes) {
  TableContextWriter table(TcLayout::automatic(
      {{0x3001, 0x001F}, {0x3002, 0x001E}, {0x3003, 0x0003}, {0x3004, 0x000B}, {0x3005, 0x0040}, {0x3006, 0x001F}}));
  table.add_row(
      {.row_id = 1,
       .cells = {Property::unicode(0x3001, "Inbox"), Property::string8(0x3002, "\xC0"), Property::int32(0x3003, 4),
                 Property::boolean(0x3004, true), Property::time(0x3005, 77), Property::unicode(0x3006, "")}});
  auto got = round_trip(table);
  ASSERT_THAT(got, Succeeds());
  ASSERT_EQ(got->rows.size(), 1U);
  const pff::Row& row = got->rows[0];
  EXPECT_EQ(row.get_string(0x3002, 1251), "\xD0\x90");
  EXPECT_EQ(row.get_string(0x3006, std::nullopt), "");  // empty, not none
  EXPECT_EQ(row.get_string(0x3003, std::nullopt), std::nullopt);
  const pff::PropertySource& source = row;
  EXPECT_EQ(source.text(0x3001), "Inbox");
  EXPECT_EQ(source.text(0x3002), "\xC3\x80");  // no code page: windows-1252
  EXPECT_EQ(source.text(0x3006), std::nullopt);
  EXPECT_EQ(source.integer(0x3003), 4);
  EXPECT_EQ(source.integer(0x3004), std::nullopt);  // a row's integer is Int only
  EXPECT_EQ(source.time(0x3005), 77U);
  EXPECT_EQ(source.time(0x3003), std::nullopt);
}

}  // namespace
