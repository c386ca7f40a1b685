// damage_sweep_test.cpp - every byte of a small property and table context heap overwritten in
// turn: opening must end, with a value or an error, and never read out of bounds (the
// sanitizer build checks the last part).
#include "ltp_test_support.hpp"
#include "pff/property_context.hpp"
#include "pff/table_context.hpp"

namespace {

using ltp_test::kTestNode;
using ltp_test::TestArchive;
using pst_writer::ltp::HeapImage;
using pst_writer::ltp::Placement;
using pst_writer::ltp::Property;

constexpr std::uint8_t kValues[] = {0x00, 0x01, 0x20, 0x7F, 0xFF};

TEST(DamageSweep, PropertyContextHeapBytes) {
  const std::size_t size = [] {
    TestArchive archive;
    pst_writer::ltp::PropertyContextWriter pc({.tree = {.leaf_records = 2}});
    pc.add(Property::int32(1, 1)).add(Property::unicode(2, "ab")).add(Property::unicode(3, "c", Placement::Subnode));
    return pc.write(archive.builder, archive.ids).heap.blocks[0].size();
  }();
  for (std::size_t at = 0; at < size; ++at) {
    for (const std::uint8_t value : kValues) {
      pst_writer::ltp::PropertyContextWriter pc(
          {.tree = {.leaf_records = 2}, .patch_heap = [&](HeapImage& h, const auto&) { h.blocks[0][at] = value; }});
      pc.add(Property::int32(1, 1)).add(Property::unicode(2, "ab")).add(Property::unicode(3, "c", Placement::Subnode));
      TestArchive archive;
      const pff::NbtEntry node = archive.add(kTestNode, pc);
      ASSERT_ARCHIVE_OPENS(file, archive);
      auto got = pff::PropertyContext::open_node(file, node);
      if (got) {
        EXPECT_LE(got->size(), 8U) << "byte " << at;
      }
    }
  }
}

TEST(DamageSweep, TableContextHeapBytes) {
  auto make = [](std::function<void(HeapImage&)> patch) {
    pst_writer::ltp::TableContextWriter table(
        pst_writer::ltp::TcLayout::automatic({{0x3001, 0x001F}, {0x3002, 0x0003}, {0x3003, 0x0102}}),
        {.patch_heap = std::move(patch)});
    table.add_row({.row_id = 1,
                   .cells = {Property::unicode(0x3001, "x"), Property::int32(0x3002, 2),
                             Property::binary(0x3003, ltp_test::numbered_bytes(3), Placement::Subnode)}});
    table.add_row({.row_id = 2, .cells = {Property::int32(0x3002, 3)}});
    return table;
  };
  const std::size_t size = [&] {
    TestArchive archive;
    return make(nullptr).write(archive.builder, archive.ids).heap.blocks[0].size();
  }();
  for (std::size_t at = 0; at < size; ++at) {
    for (const std::uint8_t value : kValues) {
      TestArchive archive;
      const pff::NbtEntry node = archive.add(kTestNode, make([&](HeapImage& h) { h.blocks[0][at] = value; }));
      ASSERT_ARCHIVE_OPENS(file, archive);
      auto got = pff::TableContext::open(file, node.bid_data, node.bid_sub);
      if (got) {
        EXPECT_LE(got->rows.size(), 3000U) << "byte " << at;  // rows of at least 4 bytes
      }
    }
  }
}

}  // namespace
