// describe_attachment.hpp - what the reading pane says of one attachment and what it can do.
#pragma once

#include <set>
#include <string>

#include "archive/source/message_record.hpp"
#include "service/view/message_view.hpp"

namespace service {

/// Describes `attachment`; `referenced_content_ids` are the normalised content ids the shown
/// message's HTML body refers to. Never fails.
[[nodiscard]] AttachmentInfo describe_attachment(const archive::Attachment& attachment,
                                                 const std::set<std::string>& referenced_content_ids);

}  // namespace service
