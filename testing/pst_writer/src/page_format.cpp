// page_format.cpp - B-tree page bytes and field places.
#include "pst_writer/page_format.hpp"

#include <algorithm>
#include <stdexcept>

#include "pff/checksum.hpp"
#include "pst_writer/block_format.hpp"

namespace pst_writer {

FieldPlace page_field_place(const pff::PageLayout& layout, PageField field) noexcept {
  const std::size_t count_width = layout.four_k ? 2 : 1;
  switch (field) {
    case PageField::EntryCount:
      return {layout.entry_count_offset(), count_width};
    case PageField::EntryCountMax:
      return {layout.entry_count_offset() + count_width, count_width};
    case PageField::EntrySize:
      return {layout.entry_size_offset(), 1};
    case PageField::Level:
      return {layout.level_offset(), 1};
    case PageField::Type:
      return {layout.ptype_offset(), 1};
    case PageField::TypeRepeat:
      return {layout.ptype_repeat_offset(), 1};
    case PageField::Signature:
      return {layout.page_trailer_offset + 2, 2};
    case PageField::Checksum:
      return {layout.page_crc_offset(), 4};
    case PageField::Bid:
      return {layout.page_bid_offset(), 8};
  }
  return {0, 0};
}

std::string_view page_field_name(PageField field) noexcept {
  switch (field) {
    case PageField::EntryCount:
      return "cEnt";
    case PageField::EntryCountMax:
      return "cEntMax";
    case PageField::EntrySize:
      return "cbEnt";
    case PageField::Level:
      return "cLevel";
    case PageField::Type:
      return "ptype";
    case PageField::TypeRepeat:
      return "ptypeRepeat";
    case PageField::Signature:
      return "wSig";
    case PageField::Checksum:
      return "dwCRC";
    case PageField::Bid:
      return "bid";
  }
  return "?";
}

void refresh_page_crc(std::span<std::uint8_t> page, const pff::PageLayout& layout) {
  put_le(page, layout.page_crc_offset(), pff::pst_checksum(page.first(layout.page_trailer_offset)));
}

Bytes make_btree_page(const pff::PageLayout& layout, std::uint8_t page_type, std::uint8_t level, std::size_t entry_size,
                      std::span<const std::uint8_t> entries, pff::Bid page_bid, std::uint64_t ib) {
  if (entries.size() > layout.entry_area_size || entry_size == 0 || entries.size() % entry_size != 0) {
    throw std::invalid_argument("pst_writer: page entries do not fit the entry area");
  }
  Bytes page(layout.page_size, 0);
  std::copy(entries.begin(), entries.end(), page.begin());
  const std::size_t count = entries.size() / entry_size;
  const std::size_t count_max = layout.entry_area_size / entry_size;
  const auto put_count = [&](PageField field, std::size_t value) {
    const FieldPlace place = page_field_place(layout, field);
    if (place.width == 2) {
      put_le(page, place.offset, static_cast<std::uint16_t>(value));
    } else {
      put_le(page, place.offset, static_cast<std::uint8_t>(value));
    }
  };
  put_count(PageField::EntryCount, count);
  put_count(PageField::EntryCountMax, count_max);
  put_le(page, layout.entry_size_offset(), static_cast<std::uint8_t>(entry_size));
  put_le(page, layout.level_offset(), level);
  put_le(page, layout.ptype_offset(), page_type);
  put_le(page, layout.ptype_repeat_offset(), page_type);
  put_le(page, layout.page_trailer_offset + 2, block_signature(ib, page_bid));
  put_le(page, layout.page_bid_offset(), page_bid);
  refresh_page_crc(page, layout);
  return page;
}

void append_node_leaf_entry(Bytes& out, const pff::NbtEntry& entry) {
  append_le(out, std::uint64_t{entry.nid});
  append_le(out, entry.bid_data);
  append_le(out, entry.bid_sub);
  append_le(out, entry.nid_parent);
  append_le(out, std::uint32_t{0});
}

void append_block_leaf_entry(Bytes& out, const pff::BbtEntry& entry) {
  append_le(out, entry.bid);
  append_le(out, entry.ib);
  append_le(out, entry.cb);
  append_le(out, entry.cref);
  append_le(out, std::uint32_t{0});
}

void append_intermediate_entry(Bytes& out, const ChildRef& child) {
  append_le(out, child.first_key);
  append_le(out, child.child.bid);
  append_le(out, child.child.ib);
}

}  // namespace pst_writer
