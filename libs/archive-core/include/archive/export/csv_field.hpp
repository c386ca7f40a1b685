// csv_field.hpp - one quoted field of a manifest row.
#pragma once

#include <string>
#include <string_view>

namespace archive {

/// archive::csv_field
///
/// `text` enclosed in double quotes with every inner double quote doubled, as RFC 4180 reads
/// it; commas, line breaks and every other character stay as they are. Values are not altered
/// for spreadsheet formulas: the manifest is a data file, and its fields must read back as
/// they were written.
[[nodiscard]] std::string csv_field(std::string_view text);

}  // namespace archive
