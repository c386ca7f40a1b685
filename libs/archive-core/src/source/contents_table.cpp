// contents_table.cpp - a folder's contents table over the reader's table context.
#include "archive/source/contents_table.hpp"

#include "pff/table_context.hpp"

namespace archive {

// Gives typed access to a folder's table by forwarding each call to the reader's own row and table
// objects. ContentsTable owns the table through a unique_ptr, so moving it leaves the source
// without one, and the source must not be read afterwards.
std::uint32_t ContentsRow::row_id() const noexcept { return row_->row_id; }

std::optional<std::string> ContentsRow::text(std::uint16_t id) const { return row_->text(id); }

std::optional<std::int64_t> ContentsRow::integer(std::uint16_t id) const { return row_->integer(id); }

std::optional<std::uint64_t> ContentsRow::time(std::uint16_t id) const { return row_->time(id); }

std::optional<bool> ContentsRow::boolean(std::uint16_t id) const { return row_->props.get_bool(id); }

ContentsTable::ContentsTable(pff::TableContext table) : table_(std::make_unique<pff::TableContext>(std::move(table))) {}
ContentsTable::ContentsTable(ContentsTable&&) noexcept = default;
ContentsTable& ContentsTable::operator=(ContentsTable&&) noexcept = default;
ContentsTable::~ContentsTable() = default;

std::size_t ContentsTable::row_count() const noexcept { return table_->rows.size(); }

// No range check is made here, so index must be below row_count().
ContentsRow ContentsTable::row(std::size_t index) const { return ContentsRow(table_->rows[index]); }

}  // namespace archive
