// savable_attachment.hpp - which attachments can be written to a file as they are, and why
// the others cannot.
//
//   auto file = service::savable_file(shown.attachments[index]);
//   if (!file) return std::unexpected(file.error());   // ATTACHMENT_NOT_SAVABLE
//   write((*file)->data, (*file)->size);
#pragma once

#include <expected>

#include "archive/source/message_record.hpp"
#include "service/errors/api_error.hpp"

namespace service {

/// service::savable_file
///
/// The file content of `attachment`, or `ATTACHMENT_NOT_SAVABLE` saying what it is instead: an
/// attached message (save it as EML), an OLE object, a link to a file outside the archive, or
/// content that is missing or damaged.
[[nodiscard]] std::expected<const archive::content::File*, ApiError> savable_file(
    const archive::Attachment& attachment);

}  // namespace service
