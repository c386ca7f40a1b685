// attachment_headers.hpp - the MIME type and header lines of a file or OLE attachment part.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/export/eml/eml_report.hpp"
#include "archive/source/message_record.hpp"

namespace archive::eml_detail {

/// The attachment's MIME type, lower case: its MIME tag when that is a valid type, else one
/// chosen from `name` (with a note for an invalid tag); OLE objects are opaque bytes.
[[nodiscard]] std::string attachment_content_type(const Attachment& attachment, bool is_ole,
                                                  const std::optional<std::string>& name, EmlReport& report);

/// The parameters that carry `name` as `parameter` ("name", "filename"); none without a name.
[[nodiscard]] std::vector<std::string> name_parameters(std::string_view parameter,
                                                       const std::optional<std::string>& name);

/// Content-Type, Content-Disposition and, where usable, Content-ID and Content-Location
/// lines; an unusable content id adds a BAD_CONTENT_ID notice.
[[nodiscard]] std::string attachment_part_headers(const Attachment& attachment, const std::string& content_type,
                                                  const std::optional<std::string>& name, bool inline_disposition,
                                                  EmlReport& report);

}  // namespace archive::eml_detail
