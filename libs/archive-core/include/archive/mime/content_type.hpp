// content_type.hpp - the MIME type of an attachment from its file name.
//
// Used for attachments without a usable MIME tag and for the item view. The extension after
// the last "." is looked up case-insensitively in a fixed table; anything else is
// "application/octet-stream".
//
//   archive::content_type_for_extension("REPORT.PDF");   // "application/pdf"
#pragma once

#include <optional>
#include <string_view>

namespace archive {

inline constexpr std::string_view kDefaultContentType = "application/octet-stream";

/// A static content type text for the file name; kDefaultContentType without a name, without
/// an extension or for an extension not in the table.
[[nodiscard]] std::string_view content_type_for_extension(std::optional<std::string_view> file_name) noexcept;

}  // namespace archive
