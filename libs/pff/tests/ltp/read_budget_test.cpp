// read_budget_test.cpp - values that many properties or table cells name, read within a budget:
// each shared value is copied while the budget lasts, later copies are Unreadable with the
// refusal text, and the default budget is what the file can hold.
#include "pff/read_budget.hpp"
#include "ltp_test_support.hpp"
#include "pff/property_context.hpp"
#include "pff/table_context.hpp"

namespace {

using ltp_test::Bytes;
using ltp_test::kTestNode;
using ltp_test::numbered_bytes;
using ltp_test::TestArchive;
using pst_writer::ltp::Placement;
using pst_writer::ltp::Property;
using pst_writer::ltp::PropertyContextWriter;
using pst_writer::ltp::TableContextWriter;
using pst_writer::ltp::TcLayout;
using V = pff::PropValue;

constexpr std::uint32_t kSharedSubnode = 0x3FF;
constexpr std::size_t kValueSize = 1000;

TEST(ReadBudget, TakesWhatIsLeftAndCountsRefusals) {
  pff::ReadBudget budget(10);
  EXPECT_TRUE(budget.take(4));
  EXPECT_TRUE(budget.take(6));
  EXPECT_FALSE(budget.take(1));
  EXPECT_TRUE(budget.take(0));
  EXPECT_EQ(budget.used(), 10u);
  EXPECT_EQ(budget.refused(), 1u);
  EXPECT_EQ(budget.refusal_text(1),
            "value of 1 bytes not read: this read has already copied 10 of the 10 bytes the file can hold");
}

TEST(ReadBudget, DefaultLimitIsWhatTheFileCanHold) {
  for (const pff::PstFormat format : {pff::PstFormat::Unicode, pff::PstFormat::Unicode4k}) {
    TestArchive archive({.format = format});
    ASSERT_ARCHIVE_OPENS(file, archive);
    const std::uint64_t expected =
        format == pff::PstFormat::Unicode ? file.file_size() : (file.file_size() / 512 + 1) * 65535;
    EXPECT_EQ(file.decoded_capacity(), expected);
  }
}

/// `count` properties of type binary from id 0x1000 on, all naming one stored value: the
/// subnode `kSharedSubnode`, or (heap) the first value allocation of the heap.
PropertyContextWriter shared_value_context(std::size_t count, bool heap) {
  PropertyContextWriter pc;
  // By-reference values are allocated in id order before the B-tree, so 0x0001's is 0x20.
  if (heap) pc.add(Property::binary(0x0001, numbered_bytes(kValueSize), Placement::Heap));
  const std::uint32_t reference = heap ? 0x20 : kSharedSubnode;
  for (std::size_t i = 0; i < count; ++i) {
    pc.add(Property::reference(static_cast<std::uint16_t>(0x1000 + i), pff::ptype::kBinary, reference));
  }
  return pc;
}

/// A test archive with one 1000-byte data node, named `kSharedSubnode` in the subnode tree of
/// the context under test.
struct SharedValueArchive {
  TestArchive archive;
  pff::Bid shared_data = archive.builder.add_data(numbered_bytes(kValueSize));
  pst_writer::SubnodeEntry shared[1] = {{kSharedSubnode, shared_data, 0}};
};

TEST(ReadBudget, SharedPropertyValuesAreCopiedWhileTheBudgetLasts) {
  for (const bool heap : {false, true}) {
    SCOPED_TRACE(heap ? "heap" : "subnode");
    SharedValueArchive shared;
    TestArchive& archive = shared.archive;
    const pff::NbtEntry node = archive.add(kTestNode, shared_value_context(6, heap),
                                           heap ? std::span<const pst_writer::SubnodeEntry>{} : shared.shared);
    ASSERT_ARCHIVE_OPENS(file, archive);
    // The heap's own value (0x0001) is one more copy.
    pff::ReadBudget budget(2 * kValueSize + kValueSize / 2);
    auto got = pff::PropertyContext::open(file, node.bid_data, node.bid_sub, {}, budget);
    ASSERT_THAT(got, Succeeds());
    std::size_t read = 0;
    std::size_t refused = 0;
    for (const auto& [id, value] : got->values()) {
      if (value == V{V::Bytes{numbered_bytes(kValueSize)}}) ++read;
      if (value == V{V::Unreadable{budget.refusal_text(kValueSize)}}) ++refused;
    }
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(refused, heap ? 5u : 4u);
    EXPECT_EQ(budget.refused(), refused);
    EXPECT_EQ(budget.used(), 2 * kValueSize);
  }
}

TEST(ReadBudget, ADeferredSharedValueCopiesNothing) {
  SharedValueArchive shared;
  TestArchive& archive = shared.archive;
  const pff::NbtEntry node = archive.add(kTestNode, shared_value_context(3, false), shared.shared);
  ASSERT_ARCHIVE_OPENS(file, archive);
  pff::ReadBudget budget(0);
  const std::uint16_t deferred[] = {0x1000, 0x1001, 0x1002};
  auto got = pff::PropertyContext::open(file, node.bid_data, node.bid_sub, deferred, budget);
  ASSERT_THAT(got, Succeeds());
  for (const std::uint16_t id : deferred) EXPECT_EQ(*got->find(id), (V{V::Deferred{shared.shared_data, kValueSize}}));
  EXPECT_EQ(budget.refused(), 0u);
}

TEST(ReadBudget, ValuesPastWhatTheFileCanHoldAreUnreadableByDefault) {
  // Forty copies of a 1000-byte value are more than this small file holds.
  SharedValueArchive shared;
  TestArchive& archive = shared.archive;
  const pff::NbtEntry node = archive.add(kTestNode, shared_value_context(40, false), shared.shared);
  ASSERT_ARCHIVE_OPENS(file, archive);
  ASSERT_LT(file.file_size(), 40 * kValueSize);
  auto got = pff::PropertyContext::open_node(file, node);
  ASSERT_THAT(got, Succeeds());
  const std::size_t copies = file.file_size() / kValueSize;
  EXPECT_EQ(*got->find(static_cast<std::uint16_t>(0x1000 + copies - 1)), (V{V::Bytes{numbered_bytes(kValueSize)}}));
  const V* refused = got->find(static_cast<std::uint16_t>(0x1000 + copies));
  ASSERT_NE(refused, nullptr);
  ASSERT_TRUE(refused->is<V::Unreadable>());
  EXPECT_THAT(refused->get_if<V::Unreadable>()->reason, ::testing::StartsWith("value of 1000 bytes not read: "));
}

TEST(ReadBudget, SharedTableCellsAreCopiedWhileTheBudgetLasts) {
  SharedValueArchive shared;
  TestArchive& archive = shared.archive;
  TableContextWriter table(TcLayout::automatic({{0x3001, pff::ptype::kBinary}, {0x3002, pff::ptype::kBinary}}));
  for (std::uint32_t row = 0; row < 3; ++row) {
    table.add_row({.row_id = row,
                   .cells = {Property::reference(0x3001, pff::ptype::kBinary, kSharedSubnode),
                             Property::reference(0x3002, pff::ptype::kBinary, kSharedSubnode)}});
  }
  const pff::NbtEntry node = archive.add(kTestNode, table, shared.shared);
  ASSERT_ARCHIVE_OPENS(file, archive);
  pff::ReadBudget budget(3 * kValueSize);
  auto got = pff::TableContext::open(file, node.bid_data, node.bid_sub, budget);
  ASSERT_THAT(got, Succeeds());
  ASSERT_EQ(got->rows.size(), 3u);
  const V copy{V::Bytes{numbered_bytes(kValueSize)}};
  const V refused{V::Unreadable{budget.refusal_text(kValueSize)}};
  // Cells are read row by row, column by column: three copies, then refusals.
  EXPECT_EQ(*got->rows[0].props.find(0x3002), copy);
  EXPECT_EQ(*got->rows[1].props.find(0x3001), copy);
  EXPECT_EQ(*got->rows[1].props.find(0x3002), refused);
  EXPECT_EQ(*got->rows[2].props.find(0x3001), refused);
  EXPECT_EQ(*got->rows[2].props.find(0x3002), refused);
  EXPECT_EQ(budget.refused(), 3u);
}

}  // namespace
