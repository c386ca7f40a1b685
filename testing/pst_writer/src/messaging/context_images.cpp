// context_images.cpp - one-block property and table context heaps.
#include "context_images.hpp"

#include <algorithm>
#include <stdexcept>

#include "pff/heap.hpp"
#include "pff/prop_value.hpp"
#include "pst_writer/ltp/bth_writer.hpp"
#include "pst_writer/ltp/heap_writer.hpp"
#include "pst_writer/ltp/property_value.hpp"

namespace pst_writer::messaging::detail {
namespace {

constexpr std::size_t kTcHeaderSize = 22;

Bytes only_block(const ltp::HeapWriter& heap) {
  ltp::HeapImage image = heap.build();
  if (image.blocks.size() != 1) throw std::length_error("pst_writer: context does not fit one heap block");
  return std::move(image.blocks.front());
}

}  // namespace

PcImage& PcImage::int32(std::uint16_t id, std::int32_t value) {
  entries_.push_back({id, pff::ptype::kInteger32, false, static_cast<std::uint32_t>(value), {}});
  return *this;
}

PcImage& PcImage::boolean(std::uint16_t id, bool value) {
  entries_.push_back({id, pff::ptype::kBoolean, false, value ? 1u : 0u, {}});
  return *this;
}

PcImage& PcImage::text(std::uint16_t id, std::string_view utf8) {
  return heap(id, pff::ptype::kString, ltp::utf16le(utf8));
}

PcImage& PcImage::heap(std::uint16_t id, std::uint16_t type, Bytes bytes) {
  entries_.push_back({id, type, true, 0, std::move(bytes)});
  return *this;
}

PcImage& PcImage::subnode(std::uint16_t id, std::uint16_t type, std::uint32_t nid) {
  entries_.push_back({id, type, false, nid, {}});
  return *this;
}

Bytes PcImage::build() const {
  ltp::HeapWriter heap(pff::kClientPropertyContext);
  std::vector<const Entry*> sorted;
  sorted.reserve(entries_.size());
  for (const Entry& entry : entries_) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](const Entry* a, const Entry* b) { return a->id < b->id; });
  std::vector<Bytes> records;
  records.reserve(sorted.size());
  for (const Entry* entry : sorted) {
    Bytes record;
    record.reserve(8);
    append_le(record, entry->id);
    append_le(record, entry->type);
    append_le(record, entry->in_heap ? heap.allocate(entry->bytes) : entry->value);
    records.push_back(std::move(record));
  }
  const ltp::BthLayout tree = ltp::write_bth(heap, ltp::BthWidths{2, 6}, records);
  heap.set_user_root(tree.header);
  return only_block(heap);
}

void TcImage::add_row(std::uint32_t row_id, std::vector<std::optional<Bytes>> cells) {
  if (cells.size() > layout_.columns.size()) throw std::invalid_argument("pst_writer: more cells than columns");
  rows_.push_back({row_id, std::move(cells)});
}

Bytes TcImage::build() const {
  ltp::HeapWriter heap(pff::kClientTableContext);
  const std::uint32_t header_hid = heap.allocate(Bytes(kTcHeaderSize + 8 * layout_.columns.size(), 0));
  const std::size_t width = layout_.row_width;
  Bytes matrix;
  matrix.reserve(rows_.size() * width);
  std::vector<Bytes> index_records;
  for (std::uint32_t r = 0; r < rows_.size(); ++r) {
    const Row& described = rows_[r];
    Bytes row(width, 0);
    put_le(std::span<std::uint8_t>(row), 0, described.id);
    const auto set_bit = [&](std::uint8_t bit) {
      row[std::size_t{layout_.bitmap_start} + bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
    };
    for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
      const pff::TableColumn& column = layout_.columns[c];
      if (column.prop_id == ltp::kRowIdColumn) {
        set_bit(column.bit);
        continue;
      }
      if (c >= described.cells.size() || !described.cells[c]) continue;
      Bytes value;
      if (ltp::tc_stores_reference(column.prop_type)) {
        append_le(value, heap.allocate(*described.cells[c]));
      } else {
        value = *described.cells[c];
      }
      std::copy_n(value.begin(), std::min<std::size_t>(column.size, value.size()), row.begin() + column.offset);
      set_bit(column.bit);
    }
    matrix.insert(matrix.end(), row.begin(), row.end());
    Bytes record;
    append_le(record, described.id);
    append_le(record, r);
    index_records.push_back(std::move(record));
  }
  std::sort(index_records.begin(), index_records.end(), [](const Bytes& a, const Bytes& b) {
    const auto key = [](const Bytes& x) {
      return std::uint32_t{x[0]} | std::uint32_t{x[1]} << 8 | std::uint32_t{x[2]} << 16 | std::uint32_t{x[3]} << 24;
    };
    return key(a) < key(b);
  });
  const ltp::BthLayout row_index = ltp::write_bth(heap, ltp::BthWidths{4, 4}, index_records);
  const std::uint32_t rows_hid = rows_.empty() ? 0 : heap.allocate(matrix);

  Bytes& header = heap.allocation(header_hid);
  const std::span<std::uint8_t> h(header);
  h[0] = pff::kClientTableContext;
  h[1] = static_cast<std::uint8_t>(layout_.columns.size());
  put_le(h, 2, layout_.end_4b);
  put_le(h, 4, layout_.end_2b);
  put_le(h, 6, layout_.bitmap_start);
  put_le(h, 8, layout_.row_width);
  put_le(h, 10, row_index.header);
  put_le(h, 14, rows_hid);
  put_le(h, 18, std::uint32_t{0});
  for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
    const pff::TableColumn& column = layout_.columns[c];
    const std::size_t at = kTcHeaderSize + 8 * c;
    put_le(h, at, static_cast<std::uint32_t>(std::uint32_t{column.prop_id} << 16 | column.prop_type));
    put_le(h, at + 4, column.offset);
    h[at + 6] = column.size;
    h[at + 7] = column.bit;
  }
  heap.set_user_root(header_hid);
  return only_block(heap);
}

}  // namespace pst_writer::messaging::detail
