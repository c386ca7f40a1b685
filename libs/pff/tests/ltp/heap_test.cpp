// heap_test.cpp - building a heap from node blocks and resolving heap ids, on sound heaps and
// on heaps with one field damaged.
#include <fmt/format.h>

#include <functional>

#include "ltp_test_support.hpp"
#include "pff/heap.hpp"
#include "pst_writer/ltp/heap_writer.hpp"

namespace {

using ltp_test::Bytes;
using ltp_test::numbered_bytes;
using pst_writer::ltp::HeapImage;
using pst_writer::ltp::HeapWriter;
using pst_writer::ltp::make_hid;

pff::ReadResult<pff::Heap> heap_of(const HeapImage& image) { return pff::Heap::create(image.blocks); }

Bytes bytes_of(std::span<const std::uint8_t> view) { return {view.begin(), view.end()}; }

TEST(HeapCreate, RejectsWhatCannotBeAHeap) {
  EXPECT_THAT(pff::Heap::create({}), HasError("node has no data blocks"));

  HeapImage image = HeapWriter(pff::kClientPropertyContext).build();
  image.resize_block(0, 11);
  EXPECT_THAT(heap_of(image), HasError("first block is 11 bytes, too short for a heap header"));

  image = HeapWriter(pff::kClientPropertyContext).build();
  image.set_signature(0xEB);
  EXPECT_THAT(heap_of(image), HasError("not a heap: signature byte is 0xEB, expected 0xEC"));
}

TEST(HeapCreate, TakesClientSignatureAndUserRootFromTheHeader) {
  HeapWriter writer(pff::kClientTableContext);
  writer.set_user_root(0x00010040);
  auto heap = heap_of(writer.build());
  ASSERT_THAT(heap, Succeeds());
  EXPECT_EQ(heap->client_signature(), 0x7C);
  EXPECT_EQ(heap->user_root(), 0x00010040U);

  // Twelve bytes are enough: nothing past the header is read until an allocation is asked for.
  Bytes minimal(12, 0);
  minimal[2] = 0xEC;
  minimal[3] = 0xBC;
  auto bare = pff::Heap::create({minimal});
  ASSERT_THAT(bare, Succeeds());
  EXPECT_EQ(bare->client_signature(), 0xBC);
  EXPECT_EQ(bare->block_count(), 1U);
}

// Block 0: header (12 bytes), a = 5 bytes, b = 0 bytes, c = 3 bytes; block 1: d = 4 bytes.
struct SampleHeap {
  HeapImage image;
  std::uint32_t a, b, c, d;
};

SampleHeap sample_heap() {
  HeapWriter writer(pff::kClientPropertyContext);
  SampleHeap s;
  s.a = writer.allocate(numbered_bytes(5, 10));
  s.b = writer.allocate(Bytes{});
  s.c = writer.allocate(numbered_bytes(3, 20));
  s.d = writer.allocate_in_new_block(numbered_bytes(4, 30));
  s.image = writer.build();
  return s;
}

TEST(HeapGet, ResolvesEveryAllocationOfEveryBlock) {
  const SampleHeap s = sample_heap();
  ASSERT_EQ(s.a, 0x20U);
  ASSERT_EQ(s.d, 0x00010020U);
  auto heap = heap_of(s.image);
  ASSERT_THAT(heap, Succeeds());
  struct Case {
    std::uint32_t hid;
    Bytes bytes;
  };
  const Case cases[] = {
      {0, {}},  // no allocation: an empty view, not an error
      {s.a, numbered_bytes(5, 10)},
      {s.b, {}},  // zero length
      {s.c, numbered_bytes(3, 20)},
      {s.d, numbered_bytes(4, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("hid 0x{:08X}", c.hid));
    auto got = heap->get(c.hid);
    ASSERT_THAT(got, Succeeds());
    EXPECT_EQ(bytes_of(*got), c.bytes);
  }
}

TEST(HeapGet, ManyBlocksIncludingABitmapBlock) {
  HeapWriter writer(pff::kClientPropertyContext, {.block_capacity = 128});
  std::vector<std::uint32_t> hids;
  for (std::uint8_t i = 0; i < 24; ++i) hids.push_back(writer.allocate(numbered_bytes(50, i)));
  ASSERT_GT(writer.block_count(), 9U);  // block 8 carries the 66-byte bitmap header
  auto heap = heap_of(writer.build());
  ASSERT_THAT(heap, Succeeds());
  for (std::uint8_t i = 0; i < hids.size(); ++i) {
    SCOPED_TRACE(fmt::format("hid 0x{:08X}", hids[i]));
    auto got = heap->get(hids[i]);
    ASSERT_THAT(got, Succeeds());
    EXPECT_EQ(bytes_of(*got), numbered_bytes(50, i));
  }
}

TEST(HeapGet, RejectsIdsThatNameNoAllocation) {
  const SampleHeap s = sample_heap();
  auto heap = heap_of(s.image);
  ASSERT_THAT(heap, Succeeds());
  EXPECT_THAT(heap->get(0x21), HasError("0x00000021 is a subnode id, not a heap id"));
  EXPECT_THAT(heap->get(0x00010000), HasError("heap id 0x00010000 has allocation index 0, which cannot exist"));
  EXPECT_THAT(heap->get(0x00020020), HasError("heap id 0x00020020 wants block 2, node has 2"));
  // The last allocation of a block (index = cAlloc) is the last valid one.
  EXPECT_THAT(heap->get(make_hid(0, 3)), Succeeds());
  EXPECT_THAT(heap->get(make_hid(0, 4)), HasError("heap id 0x00000080 wants allocation 4 of 3 in block 0"));
  EXPECT_THAT(heap->get(make_hid(1, 2)), HasError("heap id 0x00010040 wants allocation 2 of 1 in block 1"));

  HeapWriter one_block(pff::kClientPropertyContext);
  (void)one_block.allocate(numbered_bytes(2));
  auto single = heap_of(one_block.build());
  ASSERT_THAT(single, Succeeds());
  EXPECT_THAT(single->get(0x00010020), HasError("heap id 0x00010020 wants block 1, node has 1"));
}

// One named mutation of the sample heap, the id asked for, and the exact outcome.
struct PageMapDamage {
  const char* name;
  std::function<void(HeapImage&)> damage;
  std::function<std::uint32_t(const SampleHeap&)> hid;
  std::function<std::string(const HeapImage&)> error;
};

TEST(HeapGet, DamagedPageMaps) {
  const PageMapDamage cases[] = {
      {"page map offset at the last byte of the block",
       [](HeapImage& h) { h.set_page_map_offset(0, static_cast<std::uint16_t>(h.blocks[0].size() - 1)); },
       [](const SampleHeap& s) { return s.a; },
       [](const HeapImage& h) {
         return fmt::format("offset {} is past the end of a {}-byte block", h.blocks[0].size() - 1, h.blocks[0].size());
       }},
      {"page map offset far past the block", [](HeapImage& h) { h.set_page_map_offset(0, 0xFFFF); },
       [](const SampleHeap& s) { return s.a; },
       [](const HeapImage& h) {
         return fmt::format("offset 65535 is past the end of a {}-byte block", h.blocks[0].size());
       }},
      {"later block too short for its page header", [](HeapImage& h) { h.resize_block(1, 1); },
       [](const SampleHeap& s) { return s.d; },
       [](const HeapImage&) { return std::string("offset 0 is past the end of a 1-byte block"); }},
      {"allocation count beyond the offsets that follow", [](HeapImage& h) { h.set_allocation_count(0, 200); },
       [](const SampleHeap&) { return make_hid(0, 200); },
       [](const HeapImage& h) {
         return fmt::format("offset {} is past the end of a {}-byte block", h.page_maps[0] + 2 + 2 * 200,
                            h.blocks[0].size());
       }},
      {"end offset one past the end of the block",
       [](HeapImage& h) { h.set_allocation_bound(0, 1, static_cast<std::uint16_t>(h.blocks[0].size() + 1)); },
       [](const SampleHeap& s) { return s.a; },
       [](const HeapImage& h) {
         return fmt::format("heap id 0x00000020 spans 12..{} in a {}-byte block", h.blocks[0].size() + 1,
                            h.blocks[0].size());
       }},
      {"start above end", [](HeapImage& h) { h.set_allocation_bound(0, 1, 18); },  // a now ends past b's end
       [](const SampleHeap& s) { return s.b; },
       [](const HeapImage& h) {
         return fmt::format("heap id 0x00000040 spans 18..17 in a {}-byte block", h.blocks[0].size());
       }},
  };
  for (const PageMapDamage& c : cases) {
    SCOPED_TRACE(c.name);
    SampleHeap s = sample_heap();
    c.damage(s.image);
    auto heap = heap_of(s.image);
    ASSERT_THAT(heap, Succeeds());
    EXPECT_THAT(heap->get(c.hid(s)), HasError(c.error(s.image)));
  }
}

// An end offset equal to the block length is the furthest an allocation may reach.
TEST(HeapGet, EndAtBlockLengthIsValid) {
  SampleHeap s = sample_heap();
  const auto end = static_cast<std::uint16_t>(s.image.blocks[0].size());
  s.image.set_allocation_bound(0, 1, end);
  auto heap = heap_of(s.image);
  ASSERT_THAT(heap, Succeeds());
  auto got = heap->get(s.a);
  ASSERT_THAT(got, Succeeds());
  EXPECT_EQ(got->size(), std::size_t{end} - 12);
}

}  // namespace
