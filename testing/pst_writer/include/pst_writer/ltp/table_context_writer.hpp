// table_context_writer.hpp - writes a table context: a heap with client signature 0x7C whose
// user root is the table header (TCINFO) with its column descriptors, a row index B-tree, and
// a row matrix in one heap allocation or in a subnode of one or several data blocks.
//
// A row is dwRowID (4 bytes) then the 8-, 4-, 2- and 1-byte cells, then the cell existence
// bitmap (bit 0 is the most significant bit of its first byte). Fixed-size types up to 8
// bytes live in the row; every other type, as in the format, keeps a 4-byte HNID in the row
// and its value in the heap or in a subnode. `TcLayout::automatic` lays columns out that way;
// a hand-made `TcLayout` may say anything (columns past the row, bits past the bitmap).
//
//   TableContextWriter table(TcLayout::automatic({{0x3001, pff::ptype::kString}, {0x0C15, pff::ptype::kInteger32}}));
//   table.add_row({.row_id = 1, .cells = {Property::unicode(0x3001, "Ann"), Property::int32(0x0C15, 1)}});
//   SubnodeEntry recipients = context_subnode(builder, 0x692, table.write(builder, ids));
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "pff/table_context.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ltp/bth_writer.hpp"
#include "pst_writer/ltp/context_node.hpp"
#include "pst_writer/ltp/heap_writer.hpp"
#include "pst_writer/ltp/property_value.hpp"

namespace pst_writer::ltp {

/// PidTagLtpRowId: the column real tables describe dwRowID with (offset 0, 4 bytes, bit 0).
inline constexpr std::uint16_t kRowIdColumn = 0x67F2;

struct TcColumnDef {
  std::uint16_t id = 0;
  std::uint16_t type = 0;
};

/// Where cells sit in a row. The ends are the TCINFO rgib fields.
struct TcLayout {
  std::vector<pff::TableColumn> columns;
  std::uint16_t end_4b = 4;        // rgib[TCI_4b]: end of the 8- and 4-byte cells
  std::uint16_t end_2b = 4;        // rgib[TCI_2b]: end of the 2-byte cells
  std::uint16_t bitmap_start = 4;  // rgib[TCI_1b]: end of the 1-byte cells
  std::uint16_t row_width = 4;     // rgib[TCI_bm]: end of the bitmap

  /// The format's own layout; bits in the order given. A `kRowIdColumn` column of 4 bytes shares
  /// offset 0 with dwRowID.
  [[nodiscard]] static TcLayout automatic(std::span<const TcColumnDef> columns);
  [[nodiscard]] static TcLayout automatic(std::initializer_list<TcColumnDef> columns) {
    return automatic(std::span<const TcColumnDef>(columns.begin(), columns.size()));
  }
};

/// Cell width of a type in an automatic layout: 1, 2, 4 or 8 bytes in the row, 4 for a HNID.
[[nodiscard]] std::uint8_t tc_cell_size(std::uint16_t type) noexcept;
/// True when a column of `type` holds a HNID rather than the value.
[[nodiscard]] bool tc_stores_reference(std::uint16_t type) noexcept;

struct TcRow {
  std::uint32_t row_id = 0;
  /// Cells by column: a cell goes to the first column with its id and type, else the first with
  /// its id. The column's type decides how a `Stored` value is kept; a `Verbatim` one is copied
  /// into the cell (cut to its width). Each cell sets its column's existence bit.
  std::vector<Property> cells;
  /// The whole row as stored, instead of the above (cut or zero-padded to the row width).
  std::optional<Bytes> verbatim;
};

enum class RowMatrix { Auto, Heap, Subnode };

struct TcOptions {
  HeapOptions heap;
  BthShape row_index;
  /// Where the rows go; `Auto`: the heap when they fit an allocation, else a subnode.
  RowMatrix row_matrix = RowMatrix::Auto;
  /// Rows per data block of a subnode matrix; 0: as many as fit a block.
  std::size_t rows_per_block = 0;
  /// Bytes appended after the rows of each matrix block (heap or subnode), which readers ignore.
  std::size_t matrix_padding = 0;
  std::size_t max_heap_value = kMaxHeapAllocation;

  // --- Damage ---------------------------------------------------------------------------------
  std::optional<std::uint8_t> client_signature;  // bClientSig instead of 0x7C
  std::optional<std::uint8_t> header_type;       // TCINFO bType instead of 0x7C
  std::optional<std::uint8_t> column_count;      // cCols instead of the number of columns
  std::optional<std::size_t> header_size;        // TCINFO allocation cut or zero-padded to this
  std::optional<std::uint32_t> hnid_rows;        // hnidRows instead of where the rows went
  std::function<void(HeapImage&)> patch_heap;    // anything else, on the finished heap
};

class TableContextWriter {
 public:
  explicit TableContextWriter(TcLayout layout, TcOptions options = {})
      : layout_(std::move(layout)), options_(std::move(options)) {}

  TableContextWriter& add_row(TcRow row) {
    rows_.push_back(std::move(row));
    return *this;
  }
  [[nodiscard]] const TcLayout& layout() const noexcept { return layout_; }
  [[nodiscard]] TcOptions& options() noexcept { return options_; }

  /// Stores the heap blocks, the row matrix and the subnode values in `builder`.
  /// REQUIRES: every cell names a column of the layout (else std::invalid_argument).
  [[nodiscard]] WrittenContext write(ArchiveBuilder& builder, SubnodeIds& ids) const;

 private:
  TcLayout layout_;
  TcOptions options_;
  std::vector<TcRow> rows_;
};

}  // namespace pst_writer::ltp
