// page_format.hpp - the bytes of one node or block B-tree page, and where each of its fields
// sits, so that tests can damage one field by name.
//
// A page is cEnt entries of cbEnt bytes from offset 0, the count fields after the entry area,
// then the trailer (ptype twice, signature, checksum of everything before the trailer, bid).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pff/format.hpp"
#include "pff/nodes.hpp"
#include "pst_writer/bytes.hpp"

namespace pst_writer {

/// Entry sizes as the format writes them.
inline constexpr std::size_t kIntermediateEntrySize = 24;  // key u64, bid u64, ib u64
inline constexpr std::size_t kNodeLeafEntrySize = 32;      // nid u64, bidData, bidSub, nidParent u32, pad
inline constexpr std::size_t kBlockLeafEntrySize = 24;     // bid u64, ib u64, cb u16, cRef u16, pad

/// One entry of an intermediate page: the first key below the child and the child's place.
struct ChildRef {
  std::uint64_t first_key = 0;
  pff::BlockRef child;
};

/// Every field of a page that a test may want to damage.
enum class PageField { EntryCount, EntryCountMax, EntrySize, Level, Type, TypeRepeat, Signature, Checksum, Bid };

/// Offset of `field` inside a page and its width in bytes (cEnt and cEntMax are u8 in 512-byte
/// pages, u16 in 4096-byte pages).
struct FieldPlace {
  std::size_t offset;
  std::size_t width;
};
[[nodiscard]] FieldPlace page_field_place(const pff::PageLayout& layout, PageField field) noexcept;
[[nodiscard]] std::string_view page_field_name(PageField field) noexcept;

/// Builds a page from already-encoded entries (each `entry_size` bytes, back to back). The
/// checksum covers the finished bytes before the trailer. REQUIRES: the entries fit the area.
[[nodiscard]] Bytes make_btree_page(const pff::PageLayout& layout, std::uint8_t page_type, std::uint8_t level,
                                    std::size_t entry_size, std::span<const std::uint8_t> entries, pff::Bid page_bid,
                                    std::uint64_t ib);

/// Recomputes the checksum of a finished page in place.
void refresh_page_crc(std::span<std::uint8_t> page, const pff::PageLayout& layout);

/// Appends one encoded entry of each kind.
void append_node_leaf_entry(Bytes& out, const pff::NbtEntry& entry);
void append_block_leaf_entry(Bytes& out, const pff::BbtEntry& entry);
void append_intermediate_entry(Bytes& out, const ChildRef& child);

}  // namespace pst_writer
