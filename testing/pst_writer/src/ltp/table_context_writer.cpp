// table_context_writer.cpp - laying out table headers, rows and row matrices.
#include "pst_writer/ltp/table_context_writer.hpp"

#include <algorithm>
#include <stdexcept>

#include "pff/heap.hpp"
#include "pff/prop_value.hpp"
#include "pst_writer/block_format.hpp"
#include "value_store.hpp"

namespace pst_writer::ltp {
namespace {

constexpr std::size_t kHeaderSize = 22;
constexpr std::size_t kRowIdSize = 4;

const pff::TableColumn& column_for(const TcLayout& layout, const Property& cell) {
  for (const auto& column : layout.columns) {
    if (column.prop_id == cell.id && column.prop_type == cell.type) return column;
  }
  for (const auto& column : layout.columns) {
    if (column.prop_id == cell.id) return column;
  }
  throw std::invalid_argument("pst_writer: a table cell names no column");
}

void set_bit(Bytes& row, const TcLayout& layout, std::uint8_t bit) {
  const std::size_t byte = std::size_t{layout.bitmap_start} + bit / 8;
  if (byte < row.size() && byte < layout.row_width)
    row[byte] = static_cast<std::uint8_t>(row[byte] | (0x80u >> (bit % 8)));
}

/// Copies `bytes` into the row at `offset`, as far as both the cell and the row reach.
void place(Bytes& row, std::size_t offset, std::size_t size, const Bytes& bytes) {
  for (std::size_t i = 0; i < size && i < bytes.size() && offset + i < row.size(); ++i) row[offset + i] = bytes[i];
}

}  // namespace

bool tc_stores_reference(std::uint16_t type) noexcept {
  switch (type) {
    case 0x0000:
    case pff::ptype::kNull:
    case pff::ptype::kInteger16:
    case pff::ptype::kInteger32:
    case pff::ptype::kFloating32:
    case pff::ptype::kFloating64:
    case pff::ptype::kCurrency:
    case pff::ptype::kFloatingTime:
    case pff::ptype::kErrorCode:
    case pff::ptype::kBoolean:
    case pff::ptype::kInteger64:
    case pff::ptype::kTime:
      return false;
    default:
      return true;
  }
}

std::uint8_t tc_cell_size(std::uint16_t type) noexcept {
  switch (type) {
    case pff::ptype::kBoolean:
      return 1;
    case pff::ptype::kInteger16:
      return 2;
    case pff::ptype::kFloating64:
    case pff::ptype::kCurrency:
    case pff::ptype::kFloatingTime:
    case pff::ptype::kInteger64:
    case pff::ptype::kTime:
      return 8;
    default:
      return 4;
  }
}

TcLayout TcLayout::automatic(std::span<const TcColumnDef> wanted) {
  TcLayout layout;
  std::vector<pff::TableColumn> columns;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    columns.push_back(
        pff::TableColumn{wanted[i].id, wanted[i].type, 0, tc_cell_size(wanted[i].type), static_cast<std::uint8_t>(i)});
  }
  std::size_t offset = kRowIdSize;
  auto lay = [&](std::size_t width) {
    for (auto& column : columns) {
      if (column.size != width) continue;
      if (column.prop_id == kRowIdColumn && width == kRowIdSize) continue;  // shares dwRowID
      column.offset = static_cast<std::uint16_t>(offset);
      offset += width;
    }
  };
  lay(8);
  lay(4);
  layout.end_4b = static_cast<std::uint16_t>(offset);
  lay(2);
  layout.end_2b = static_cast<std::uint16_t>(offset);
  lay(1);
  layout.bitmap_start = static_cast<std::uint16_t>(offset);
  layout.row_width = static_cast<std::uint16_t>(offset + (columns.size() + 7) / 8);
  layout.columns = std::move(columns);
  return layout;
}

WrittenContext TableContextWriter::write(ArchiveBuilder& builder, SubnodeIds& ids) const {
  HeapWriter heap(options_.client_signature.value_or(pff::kClientTableContext), options_.heap);
  detail::ValueStore values(heap, builder, ids, options_.max_heap_value);
  const std::size_t width = layout_.row_width;

  // The header comes first, as in the format's files; its references are filled in below.
  const std::uint32_t header_hid = heap.allocate(Bytes(kHeaderSize + 8 * layout_.columns.size(), 0));

  std::vector<Bytes> rows;
  for (const TcRow& described : rows_) {
    Bytes row(width, 0);
    if (described.verbatim) {
      row = detail::fitted(*described.verbatim, width);
      rows.push_back(std::move(row));
      continue;
    }
    place(row, 0, kRowIdSize, [&] {
      Bytes id;
      append_le(id, described.row_id);
      return id;
    }());
    for (const auto& column : layout_.columns) {
      if (column.prop_id == kRowIdColumn) set_bit(row, layout_, column.bit);
    }
    for (const Property& cell : described.cells) {
      const pff::TableColumn& column = column_for(layout_, cell);
      Bytes bytes;
      if (const auto* verbatim = std::get_if<Verbatim>(&cell.data)) {
        bytes = verbatim->bytes;
      } else {
        const auto& stored = std::get<Stored>(cell.data);
        if (tc_stores_reference(column.prop_type)) {
          append_le(bytes, values.store(stored.bytes, stored.placement));
        } else {
          bytes = stored.bytes;
        }
      }
      place(row, column.offset, column.size, bytes);
      set_bit(row, layout_, column.bit);
    }
    rows.push_back(std::move(row));
  }

  // The row index: dwRowID to the row's position, which readers of this layer do not use.
  std::vector<Bytes> index_records;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    Bytes record;
    append_le(record, rows_[r].row_id);
    append_le(record, static_cast<std::uint32_t>(r));
    index_records.push_back(std::move(record));
  }
  auto row_id_of = [](const Bytes& record) {
    return std::uint32_t{record[0]} | std::uint32_t{record[1]} << 8 | std::uint32_t{record[2]} << 16 |
           std::uint32_t{record[3]} << 24;
  };
  std::stable_sort(index_records.begin(), index_records.end(),
                   [&](const Bytes& a, const Bytes& b) { return row_id_of(a) < row_id_of(b); });
  const BthLayout row_index = write_bth(heap, BthWidths{4, 4}, index_records, options_.row_index);

  std::uint32_t hnid_rows = 0;
  if (!rows.empty()) {
    const std::size_t matrix_size = rows.size() * width;
    const bool in_heap =
        options_.row_matrix == RowMatrix::Heap ||
        (options_.row_matrix == RowMatrix::Auto && matrix_size + options_.matrix_padding <= kMaxHeapAllocation);
    if (in_heap) {
      Bytes matrix;
      for (const Bytes& row : rows) matrix.insert(matrix.end(), row.begin(), row.end());
      matrix.resize(matrix.size() + options_.matrix_padding, 0);
      hnid_rows = heap.allocate(matrix);
    } else {
      std::size_t block_data = builder.options().max_block_data;
      if (block_data == 0) block_data = block_limits(builder.page_layout()).max_data;
      std::size_t per_block = options_.rows_per_block;
      if (per_block == 0) per_block = std::max<std::size_t>(1, (block_data - options_.matrix_padding) / width);
      std::vector<Bytes> blocks;
      for (std::size_t first = 0; first < rows.size(); first += per_block) {
        Bytes block;
        for (std::size_t r = first; r < std::min(rows.size(), first + per_block); ++r) {
          block.insert(block.end(), rows[r].begin(), rows[r].end());
        }
        block.resize(block.size() + options_.matrix_padding, 0);
        blocks.push_back(std::move(block));
      }
      hnid_rows = values.store_blocks(blocks);
    }
  }

  Bytes& header = heap.allocation(header_hid);
  const std::span<std::uint8_t> h(header);
  h[0] = options_.header_type.value_or(pff::kClientTableContext);
  h[1] = options_.column_count.value_or(static_cast<std::uint8_t>(layout_.columns.size()));
  put_le(h, 2, layout_.end_4b);
  put_le(h, 4, layout_.end_2b);
  put_le(h, 6, layout_.bitmap_start);
  put_le(h, 8, layout_.row_width);
  put_le(h, 10, row_index.header);
  put_le(h, 14, options_.hnid_rows.value_or(hnid_rows));
  put_le(h, 18, std::uint32_t{0});  // hidIndex: deprecated
  for (std::size_t c = 0; c < layout_.columns.size(); ++c) {
    const pff::TableColumn& column = layout_.columns[c];
    const std::size_t at = kHeaderSize + 8 * c;
    put_le(h, at, static_cast<std::uint32_t>(std::uint32_t{column.prop_id} << 16 | column.prop_type));
    put_le(h, at + 4, column.offset);
    h[at + 6] = column.size;
    h[at + 7] = column.bit;
  }
  if (options_.header_size) header.resize(*options_.header_size, 0);
  heap.set_user_root(header_hid);

  WrittenContext written;
  written.heap = heap.build();
  if (options_.patch_heap) options_.patch_heap(written.heap);
  written.bid_data = builder.add_data_blocks(written.heap.blocks);
  written.subnodes = values.take_subnodes();
  return written;
}

}  // namespace pst_writer::ltp
