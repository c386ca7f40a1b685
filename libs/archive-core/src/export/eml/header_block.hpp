// header_block.hpp - the header block of one EML message, before its MIME part tree.
//
// Notices about the item as a whole, the carried-over transport headers, the generated
// From, To, Cc, Bcc, Subject, Date and identifier headers (each only where no carried-over
// copy exists) and "MIME-Version: 1.0", every line ending CR LF.
#pragma once

#include <string>

#include "archive/export/eml/eml_report.hpp"
#include "archive/source/message_record.hpp"

namespace archive::eml_detail {

/// The complete header block of `item`; notices and notes go to `report`.
[[nodiscard]] std::string build_header_block(const MessageRecord& item, EmlReport& report);

}  // namespace archive::eml_detail
