// table_context.hpp - tables of a PST file: contents tables, recipient and attachment tables.
//
// A table context is a heap whose client signature is 0x7C and whose user root is the table
// header (TCINFO) with its column descriptors; its rows lie in a row matrix held in one heap
// allocation or in a subnode. Rows are read straight from the matrix, in matrix order.
//
// Table header:  bType u8 @0 (0x7C), cCols u8 @1, rgib[TCI_1b] u16 @6 (bitmap start),
//                rgib[TCI_bm] u16 @8 (row width), hnidRows u32 @14, column descriptors @22.
// Column descriptor (8 bytes):  tag u32 @0 (type low 16 bits, id high 16), ibData u16 @4,
//                               cbData u8 @6, iBit u8 @7.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "pff/nodes.hpp"
#include "pff/property_map.hpp"
#include "pff/property_source.hpp"
#include "pff/read_budget.hpp"
#include "pff/read_error.hpp"

namespace pff {

class PstFile;

struct TableColumn {
  std::uint16_t prop_id = 0;
  std::uint16_t prop_type = 0;
  std::uint16_t offset = 0;
  std::uint8_t size = 0;
  std::uint8_t bit = 0;
  friend bool operator==(const TableColumn&, const TableColumn&) = default;
};

/// One row: its id and the cells that exist, by property id.
class Row : public PropertySource {
 public:
  std::uint32_t row_id = 0;
  PropertyMap props;

  /// `Unicode` as is; `String8` decoded with `code_page`; none for other variants or no cell.
  [[nodiscard]] std::optional<std::string> get_string(std::uint16_t id, std::optional<std::uint32_t> code_page) const;

  // PropertySource
  [[nodiscard]] std::optional<std::string> text(std::uint16_t id) const override;
  [[nodiscard]] std::optional<std::int64_t> integer(std::uint16_t id) const override;
  [[nodiscard]] std::optional<std::uint64_t> time(std::uint16_t id) const override;
};

class TableContext {
 public:
  std::vector<TableColumn> columns;
  std::vector<Row> rows;

  /// Opens the table; its cell values are copied within a budget of their own, of what the
  /// file can hold.
  [[nodiscard]] static ReadResult<TableContext> open(PstFile& pst, Bid bid_data, Bid bid_sub);
  /// The same, copying cell values within `budget` (shared by an item read); a cell the budget
  /// refuses is `Unreadable` with its refusal text.
  [[nodiscard]] static ReadResult<TableContext> open(PstFile& pst, Bid bid_data, Bid bid_sub, ReadBudget& budget);
};

/// One recipient-table row as the message record needs it.
struct RecipientRow {
  std::optional<std::string> display_name;   // PR_DISPLAY_NAME 0x3001
  std::optional<std::string> address_type;   // PR_ADDRTYPE 0x3002
  std::optional<std::string> email_address;  // PR_EMAIL_ADDRESS 0x3003
  std::optional<std::string> smtp_address;   // PR_SMTP_ADDRESS 0x39FE
  std::int64_t recipient_type = 1;           // PR_RECIPIENT_TYPE 0x0C15
  friend bool operator==(const RecipientRow&, const RecipientRow&) = default;
};

/// The recipient table of the message whose subnode tree is `bid_sub`: empty when the message
/// has none. Of several recipient-table subnodes the one with the lowest id is taken.
[[nodiscard]] ReadResult<std::vector<RecipientRow>> read_recipient_table(PstFile& pst, Bid bid_sub,
                                                                         std::optional<std::uint32_t> code_page);
/// The same, from the message's subnode map already read (so a caller that also needs the map
/// for attachments reads the tree once).
[[nodiscard]] ReadResult<std::vector<RecipientRow>> read_recipient_table(PstFile& pst, const SubnodeMap& subnodes,
                                                                         std::optional<std::uint32_t> code_page);
/// The same, copying cell values within `budget`.
[[nodiscard]] ReadResult<std::vector<RecipientRow>> read_recipient_table(PstFile& pst, const SubnodeMap& subnodes,
                                                                         std::optional<std::uint32_t> code_page,
                                                                         ReadBudget& budget);

}  // namespace pff
