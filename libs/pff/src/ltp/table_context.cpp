// table_context.cpp - opening a table context and decoding its rows.
#include "pff/table_context.hpp"

#include <fmt/format.h>

#include <bit>
#include <span>
#include <utility>
#include <variant>

#include "heap_value.hpp"
#include "pff/byte_cursor.hpp"
#include "pff/heap.hpp"
#include "pff/property_tags.hpp"
#include "pff/pst_file.hpp"
#include "subnode_values.hpp"
#include "text_bridge.hpp"

namespace pff {
namespace {

// Opens a table kept in a heap, decodes its rows, and reads recipients out of such a table. The
// header gives the row width, the columns and a reference to the row bytes; a bitmap in each row
// tells which columns have a cell, and a cell holds either its value or a reference to heap or
// subnode data. One budget is handed down to whatever the cells refer to, so all rows of a table
// draw on the same allowance. The row accessors work on the decoded properties alone.
constexpr std::size_t kColumnSize = 8;
constexpr std::uint8_t kTableType = 0x7C;
constexpr std::size_t kRowIdSize = 4;

// For these types the cell holds a 4-byte reference, and the multi-valued bit makes a reference of
// any type; otherwise the cell's own bytes are the value.
bool is_reference_type(std::uint16_t type) {
  return type == ptype::kObject || type == ptype::kString8 || type == ptype::kString || type == ptype::kBinary ||
         (type & ptype::kMultiValued) != 0;
}

/// Reads the first N bytes of a cell as an unsigned number, or 0 when the cell is narrower.
template <typename T>
T cell_number(std::span<const std::uint8_t> cell) {
  return read_le<T>(cell, 0).value_or(0);
}

/// The value of a cell stored in the row itself.
PropValue fixed_cell_value(std::uint16_t type, std::span<const std::uint8_t> cell) {
  switch (type) {
    case ptype::kInteger16:
      // Cast to the signed type of the same width first, so that bytes FF FF become -1 and not
      // 65535.
      return {PropValue::Int{static_cast<std::int16_t>(cell_number<std::uint16_t>(cell))}};
    case ptype::kInteger32:
    case ptype::kErrorCode:
      return {PropValue::Int{static_cast<std::int32_t>(cell_number<std::uint32_t>(cell))}};
    case ptype::kFloating32:
      // The bits are reinterpreted, not converted: 0x3F800000 gives 1.0.
      return {PropValue::Float{static_cast<double>(std::bit_cast<float>(cell_number<std::uint32_t>(cell)))}};
    case ptype::kFloating64:
    case ptype::kFloatingTime:
      return {PropValue::Float{std::bit_cast<double>(cell_number<std::uint64_t>(cell))}};
    case ptype::kCurrency:
    case ptype::kInteger64:
      return {PropValue::Int{static_cast<std::int64_t>(cell_number<std::uint64_t>(cell))}};
    case ptype::kBoolean:
      // Only the lowest bit counts: 0x01 and 0x03 are true, 0x02 is false, and so is an empty
      // cell.
      return {PropValue::Bool{!cell.empty() && (cell[0] & 1) != 0}};
    case ptype::kTime:
      return {PropValue::Time{cell_number<std::uint64_t>(cell)}};
    default:
      return {PropValue::Raw{type, std::vector<std::uint8_t>(cell.begin(), cell.end())}};
  }
}

/// A cell's value; fails only with an I/O error reading a subnode.
ReadResult<PropValue> cell_value(const Heap& heap, detail::SubnodeValues& subnodes, ReadBudget& budget,
                                 std::uint16_t type, std::span<const std::uint8_t> cell) {
  if (is_reference_type(type)) {
    // A cell too narrow for a reference cannot be resolved; keep what it holds.
    if (cell.size() < 4) return PropValue{PropValue::Raw{type, std::vector<std::uint8_t>(cell.begin(), cell.end())}};
    // Unchecked here and for the row id below: the sizes were checked, and these run for every
    // cell of every row of every table read.
    const auto reference = read_le_unchecked<std::uint32_t>(cell, 0);
    // Zero has to be caught first: its low five bits are clear too, so the next test would take it
    // for a heap item.
    if (reference == 0) return PropValue::from_bytes(type, {});
    // The low five bits tell the two kinds apart: 0x00000040 has them clear and names a heap item,
    // while 0x0000813F has 0x1F there and names a subnode.
    if ((reference & 0x1F) == 0) return detail::heap_value(heap, reference, type, budget);
    return subnodes.value(reference, type, false);
  }
  return fixed_cell_value(type, cell);
}

}  // namespace

// Gives this table a budget of its own, sized by the file's decoded capacity. A caller that wants
// several structures to share one allowance uses the overload below.
ReadResult<TableContext> TableContext::open(PstFile& pst, Bid bid_data, Bid bid_sub) {
  ReadBudget budget(pst.decoded_capacity());
  return open(pst, bid_data, bid_sub, budget);
}

ReadResult<TableContext> TableContext::open(PstFile& pst, Bid bid_data, Bid bid_sub, ReadBudget& budget) {
  auto blocks = pst.read_node_data(bid_data);
  if (!blocks) return std::unexpected(std::move(blocks.error()));
  // The heap takes the blocks over. The header view, and the rows when they are in the heap, point
  // into it, so it must stay alive until the last row is decoded.
  auto heap = Heap::create(std::move(*blocks));
  if (!heap) return std::unexpected(std::move(heap.error()));
  if (heap->client_signature() != kClientTableContext) {
    return std::unexpected(ReadError::damage(
        fmt::format("heap holds client type 0x{:02X}, not a table context", heap->client_signature())));
  }
  auto header_view = heap->get(heap->user_root());
  if (!header_view) return std::unexpected(std::move(header_view.error()));
  // bType u8, cCols u8, rgib[4] u16 (the 1-byte group ends where the bitmap starts, the
  // bitmap where the row ends), hidRowIndex u32, hnidRows u32, hidIndex u32, then the columns.
  ByteCursor header(*header_view);
  const std::uint8_t type = header.u8();
  const std::size_t column_count = header.u8();
  header.skip(4);
  const std::size_t bitmap_start = header.u16();
  const std::size_t width = header.u16();
  header.skip(4);
  const std::uint32_t rows_ref = header.u32();
  header.skip(4);
  // One check covers all the reads above, which add up to 1+1+4+2+2+4+4+4 = 22 bytes; no field may
  // be used before it.
  if (!header.ok()) {
    return std::unexpected(
        ReadError::damage(fmt::format("table header is {} bytes, expected at least 22", header_view->size())));
  }
  if (type != kTableType) {
    return std::unexpected(ReadError::damage(
        fmt::format("not a table context: type byte is 0x{:02X}, expected 0x{:02X}", type, kTableType)));
  }
  // The count comes from a single byte, so at most 255 * 8 = 2040 bytes are asked for here.
  ByteCursor descriptors(header.bytes(kColumnSize * column_count));
  if (!header.ok()) {
    return std::unexpected(
        ReadError::damage(fmt::format("table declares {} columns that do not fit its header", column_count)));
  }
  // A row always starts with its 4-byte id; a narrower row cannot be a row.
  if (width < kRowIdSize || bitmap_start > width) {
    return std::unexpected(
        ReadError::damage(fmt::format("table rows are {} bytes with a bitmap at {}", width, bitmap_start)));
  }

  TableContext table;
  table.columns.reserve(column_count);
  for (std::size_t c = 0; c < column_count; ++c) {
    // tag u32 (type low, id high), ibData u16, cbData u8, iBit u8.
    const std::uint32_t tag = descriptors.u32();
    const std::uint16_t offset = descriptors.u16();
    const std::uint8_t size = descriptors.u8();
    const std::uint8_t bit = descriptors.u8();
    // A tag of 0x3001001F splits into id 0x3001 and type 0x001F.
    table.columns.push_back(TableColumn{static_cast<std::uint16_t>(tag >> 16), static_cast<std::uint16_t>(tag & 0xFFFF),
                                        offset, size, bit});
  }

  // The row matrix: in a subnode of its own, or (small tables) in the heap, read in place there.
  std::vector<std::vector<std::uint8_t>> subnode_rows;
  std::vector<std::span<const std::uint8_t>> row_blocks;
  // The same low-five-bits rule as for cells. A zero reference takes neither branch and leaves a
  // table with columns but no rows.
  if (rows_ref != 0 && (rows_ref & 0x1F) != 0) {
    auto map = pst.read_subnode_tree(bid_sub);
    // Without its row matrix there is no table, so damage here fails the open, whereas damage in
    // the subnode of a single cell only makes that value Unreadable.
    if (!map) return std::unexpected(std::move(map.error()));
    const auto found = map->find(rows_ref);
    if (found == map->end()) {
      return std::unexpected(
          ReadError::not_present(fmt::format("table rows are in subnode 0x{:08X}, which is not there", rows_ref)));
    }
    auto data = pst.read_node_data(found->second.bid_data);
    if (!data) return std::unexpected(std::move(data.error()));
    subnode_rows = std::move(*data);
    // These spans point into `subnode_rows`, which must not be changed or destroyed while rows are
    // being decoded.
    row_blocks.assign(subnode_rows.begin(), subnode_rows.end());
  } else if (rows_ref != 0) {
    auto matrix = heap->get(rows_ref);
    if (!matrix) return std::unexpected(std::move(matrix.error()));
    row_blocks.push_back(*matrix);
  }

  // One instance serves the whole table, so cells in different rows that name the same subnode
  // share what was learnt about it.
  detail::SubnodeValues subnodes(pst, bid_sub, budget);
  const std::size_t bitmap_bytes = width - bitmap_start;
  std::size_t all_rows = 0;  // no more than the row bytes read hold
  for (const auto& bytes : row_blocks) all_rows += bytes.size() / width;
  table.rows.reserve(all_rows);
  for (const auto& bytes : row_blocks) {
    // Rows do not run on from one block to the next: with 100-byte rows, a block of 8176 bytes
    // yields 81 rows and its last 76 bytes are skipped.
    const std::size_t row_count = bytes.size() / width;
    for (std::size_t r = 0; r < row_count; ++r) {
      const auto row_bytes = bytes.subspan(r * width, width);
      Row row;
      row.row_id = read_le_unchecked<std::uint32_t>(row_bytes, 0);
      row.props.values().reserve(table.columns.size());
      for (const TableColumn& column : table.columns) {
        const std::size_t byte = column.bit / 8;
        // A column that reaches past the row, or whose bit lies past the bitmap, is left out
        // without failing the table. This keeps the index and the subspan below in bounds: a
        // 20-byte row with its bitmap at 18 has bits 0 to 15 only.
        if (std::size_t{column.offset} + column.size > width || byte >= bitmap_bytes) continue;
        // Bits count from the top of each byte: bit 10 is in byte 1 under the mask 0x80 >> 2 =
        // 0x20. A clear bit means the row lacks the property, whatever bytes its cell holds.
        if ((row_bytes[bitmap_start + byte] & (0x80u >> (column.bit % 8))) == 0) continue;
        const auto cell = row_bytes.subspan(column.offset, column.size);
        auto value = cell_value(*heap, subnodes, budget, column.prop_type, cell);
        // Rows decoded so far are dropped with the table; a caller gets all of them or an error.
        if (!value) return std::unexpected(std::move(value.error()));
        row.props.values().insert_or_assign(column.prop_id, std::move(*value));
      }
      table.rows.push_back(std::move(row));
    }
  }
  return table;
}

// The code page matters only for 8-bit strings. A property of any other type, an Unreadable one
// included, gives the same nullopt as an absent one.
std::optional<std::string> Row::get_string(std::uint16_t id, std::optional<std::uint32_t> code_page) const {
  const PropValue* v = props.find(id);
  if (v == nullptr) return std::nullopt;
  if (const auto* u = v->get_if<PropValue::Unicode>()) return u->text;
  if (const auto* s = v->get_if<PropValue::String8>()) return detail::decode_8bit(s->bytes, code_page).text;
  return std::nullopt;
}

// Treats an empty string as absent, and passes no code page for 8-bit text.
std::optional<std::string> Row::text(std::uint16_t id) const {
  auto value = get_string(id, std::nullopt);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> Row::integer(std::uint16_t id) const { return props.get_i64(id); }

std::optional<std::uint64_t> Row::time(std::uint16_t id) const { return props.get_time(id); }

ReadResult<std::vector<RecipientRow>> read_recipient_table(PstFile& pst, Bid bid_sub,
                                                           std::optional<std::uint32_t> code_page) {
  auto map = pst.read_subnode_tree(bid_sub);
  if (!map) return std::unexpected(std::move(map.error()));
  // The callee keeps a pointer into the map while it works, so the map has to outlive this call.
  return read_recipient_table(pst, *map, code_page);
}

ReadResult<std::vector<RecipientRow>> read_recipient_table(PstFile& pst, const SubnodeMap& subnodes,
                                                           std::optional<std::uint32_t> code_page) {
  ReadBudget budget(pst.decoded_capacity());
  return read_recipient_table(pst, subnodes, code_page, budget);
}

ReadResult<std::vector<RecipientRow>> read_recipient_table(PstFile& pst, const SubnodeMap& subnodes,
                                                           std::optional<std::uint32_t> code_page, ReadBudget& budget) {
  constexpr std::uint32_t kRecipientTableType = 0x12;
  const SubnodeRef* chosen = nullptr;
  std::uint32_t chosen_nid = 0;
  for (const auto& [nid, ref] : subnodes) {
    // The lowest matching id wins, so the choice does not depend on the map's order: of 0x692 and
    // 0x6B2, which both end in 0x12 under the mask, 0x692 is taken.
    if ((nid & 0x1F) == kRecipientTableType && (chosen == nullptr || nid < chosen_nid)) {
      chosen = &ref;
      chosen_nid = nid;
    }
  }
  std::vector<RecipientRow> recipients;
  // Having no recipient table is not an error; the list is just empty.
  if (chosen == nullptr) return recipients;
  auto table = TableContext::open(pst, chosen->bid_data, chosen->bid_sub, budget);
  if (!table) return std::unexpected(std::move(table.error()));
  recipients.reserve(table->rows.size());
  // The table is dropped afterwards, so its texts are moved out rather than copied.
  auto take_text = [code_page](Row& row, std::uint16_t id) -> std::optional<std::string> {
    PropValue* value = row.props.values().find(id);
    std::optional<std::string> text;
    if (value != nullptr && std::holds_alternative<PropValue::Unicode>(value->value)) {
      // This empties the text inside the row, so each id can be taken only once per row.
      text = std::move(std::get<PropValue::Unicode>(value->value).text);
    } else {
      // 8-bit text has to be decoded into a new string, so there is nothing to move; a missing
      // property also ends here, as nullopt.
      text = row.get_string(id, code_page);
    }
    return text && !text->empty() ? std::move(text) : std::nullopt;
  };
  for (Row& row : table->rows) {
    RecipientRow recipient;
    recipient.display_name = take_text(row, tag::PR_DISPLAY_NAME);
    recipient.address_type = take_text(row, tag::PR_ADDRTYPE);
    recipient.email_address = take_text(row, tag::PR_EMAIL_ADDRESS);
    recipient.smtp_address = take_text(row, tag::PR_SMTP_ADDRESS);
    // A row without a usable recipient type counts as type 1.
    recipient.recipient_type = row.props.get_i64(tag::PR_RECIPIENT_TYPE).value_or(1);
    recipients.push_back(std::move(recipient));
  }
  return recipients;
}

}  // namespace pff
