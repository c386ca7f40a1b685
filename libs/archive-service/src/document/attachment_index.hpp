// attachment_index.hpp - what the index records of an item's attachments: their names and how
// many of them hold data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/source/message_record.hpp"

namespace service {

/// service::attachment_index_name
///
/// The name an attachment is found under: for an attached message its subject, else (and for
/// every other kind) `Attachment::display_name`; nothing when that is absent or empty.
[[nodiscard]] std::optional<std::string> attachment_index_name(const archive::Attachment& attachment);

/// service::count_attachments
///
/// The attachments of `item` that hold data: each file and each OLE object counts 1, an attached
/// message counts the attachments it holds itself (not itself), and links, unsupported and
/// unreadable attachments count 0. Follows attached messages however deep they nest, without
/// recursion. Never fails.
[[nodiscard]] std::uint64_t count_attachments(const archive::MessageRecord& item);

}  // namespace service
