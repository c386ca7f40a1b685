// transport_headers.hpp - an item's stored transport headers carried into its EML header block.
//
// The stored text is cut into header entries (continuation lines joined to their header by
// CR LF); lines that belong to no header, the MIME headers the writer makes itself and headers
// holding control characters or a line longer than 998 characters are left out, and the rest is appended to the header
// block as stored. The lower-case names of what was carried over decide which headers are generated.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "archive/export/eml/eml_report.hpp"

namespace archive::eml_detail {

/// The lower-case names of the transport headers that were written.
using KeptNames = std::set<std::string, std::less<>>;

/// Appends the carried-over headers of `stored` to `header_block` (each line ending CR LF),
/// adds their notices and notes to `report` and returns the names written.
KeptNames carry_transport_headers(std::string_view stored, std::string& header_block, EmlReport& report);

/// The ASCII-lowercased name of a stored header line: the text before its first colon, when
/// that is non-empty printable ASCII without spaces; none for any other line.
[[nodiscard]] std::optional<std::string> stored_header_name(std::string_view line);

/// True for a byte that a reader could take for a line end or that no header may hold raw:
/// every C0 control but the tab, and DEL.
[[nodiscard]] constexpr bool is_header_control(unsigned char byte) noexcept {
  return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

}  // namespace archive::eml_detail
