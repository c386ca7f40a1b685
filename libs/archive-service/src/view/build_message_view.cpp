// build_message_view.cpp - putting the item view together.
#include "view/build_message_view.hpp"

#include <fmt/format.h>

#include "body/render_message_body.hpp"
#include "view/describe_attachment.hpp"
#include "view/view_parts.hpp"

namespace service {

MessageView build_message_view(std::string_view id, std::span<const std::uint64_t> embedded_path,
                               std::vector<std::string> folder_path, const archive::MessageRecord& shown,
                               archive::ArchiveSource& source) {
  MessageView view;
  view.id = std::string(id);
  view.embedded_path.assign(embedded_path.begin(), embedded_path.end());
  view.kind = shown.kind;
  view.kind_label = std::string(kind_label(shown.kind));
  view.message_class = shown.message_class;
  view.folder_path = std::move(folder_path);
  view.subject = shown.subject.value_or("");
  view.from = view_from(shown);
  view.on_behalf_of = view_on_behalf_of(shown);
  auto recipients = view_recipients(shown);
  view.to = std::move(recipients.to);
  view.cc = std::move(recipients.cc);
  view.bcc = std::move(recipients.bcc);
  view.sent_at = view_time(shown.submit_time);
  view.received_at = view_time(shown.delivery_time);

  const AttachmentStreamer stream = [&source](const archive::AttachmentData& data,
                                              const archive::AttachmentSink& sink) {
    return source.stream_attachment(data, sink);
  };
  RenderedBody rendered = render_message_body(shown, stream);
  view.bodies = std::move(rendered.bodies);
  view.default_body = view.bodies.empty() ? -1 : 0;
  view.attachments.reserve(shown.attachments.size());
  for (const auto& attachment : shown.attachments) {
    view.attachments.push_back(describe_attachment(attachment, rendered.referenced_content_ids));
  }
  if (shown.details) view.details = view_details(*shown.details);
  for (const auto& warning : shown.warnings) {
    view.warnings.push_back(fmt::format("Part of this item could not be read: {}", warning));
  }
  for (auto& warning : rendered.warnings) view.warnings.push_back(std::move(warning));
  return view;
}

}  // namespace service
