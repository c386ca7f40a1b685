// build_eml_tree.cpp - the stages of one message: headers, bodies, attachments, tree.
#include "archive/export/eml/build_eml_tree.hpp"

#include <utility>

#include "export/eml/attachment_parts.hpp"
#include "export/eml/body_parts.hpp"
#include "export/eml/header_block.hpp"

namespace archive {

MimeMessage build_eml_tree(const MessageRecord& item, EmlReport& report, std::span<const std::uint64_t> attachment_path,
                           AttachmentStreamer& streamer) {
  std::string header_block = eml_detail::build_header_block(item, report);
  eml_detail::MessageBodies bodies =
      eml_detail::build_message_bodies(item.bodies, report, /*is_top_level=*/attachment_path.empty());
  eml_detail::AttachmentParts attachments =
      eml_detail::build_attachment_parts(eml_detail::HoldingMessage{.item = item,
                                                                    .attachment_path = attachment_path,
                                                                    .cid_references = bodies.cid_references,
                                                                    .has_html_body = bodies.html.has_value()},
                                         report, streamer);
  MimePart root = eml_detail::assemble_part_tree(std::move(bodies), std::move(attachments.inline_parts),
                                                 std::move(attachments.attached_parts));
  return MimeMessage{.root = std::move(root), .header_block = std::move(header_block)};
}

}  // namespace archive
