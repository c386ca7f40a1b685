// contents_table.hpp - a folder's contents table: one row per item the folder lists, with the
// summary properties the table keeps for it.
//
// Usage:
//   auto table = source.open_contents_table(folder_nid);
//   if (table && *table) {
//     for (std::size_t i = 0; i < (*table)->row_count(); ++i) {
//       const archive::ContentsRow row = (*table)->row(i);
//       auto subject = row.text(0x0037);
//     }
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "archive/source/property_source.hpp"

namespace pff {
class Row;
class TableContext;
}  // namespace pff

namespace archive {

/// One row of a contents table; a view, valid while its table lives.
class ContentsRow final : public PropertySource {
 public:
  /// The nid of the item the row stands for.
  [[nodiscard]] std::uint32_t row_id() const noexcept;
  /// Unicode text as is, 8-bit text decoded without a code page of its own.
  [[nodiscard]] std::optional<std::string> text(std::uint16_t id) const override;
  /// Only a value stored as an integer.
  [[nodiscard]] std::optional<std::int64_t> integer(std::uint16_t id) const override;
  [[nodiscard]] std::optional<std::uint64_t> time(std::uint16_t id) const override;
  [[nodiscard]] std::optional<bool> boolean(std::uint16_t id) const override;

 private:
  friend class ContentsTable;
  explicit ContentsRow(const pff::Row& row) noexcept : row_(&row) {}
  const pff::Row* row_;
};

class ContentsTable {
 public:
  ContentsTable(ContentsTable&&) noexcept;
  ContentsTable& operator=(ContentsTable&&) noexcept;
  ~ContentsTable();

  /// Rows in table order.
  [[nodiscard]] std::size_t row_count() const noexcept;
  /// REQUIRES: `index < row_count()`.
  [[nodiscard]] ContentsRow row(std::size_t index) const;

 private:
  friend class ArchiveSource;
  explicit ContentsTable(pff::TableContext table);
  std::unique_ptr<pff::TableContext> table_;
};

}  // namespace archive
