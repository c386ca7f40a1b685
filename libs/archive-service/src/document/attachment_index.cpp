// attachment_index.cpp - attachment names for the index and the attachment count of progress.
#include "document/attachment_index.hpp"

#include <type_traits>
#include <variant>
#include <vector>

namespace service {
namespace {

// Derives the name an attachment is indexed under and counts the attachments that hold data.
// Naming looks one level deep, at an attached message's own subject, while counting walks the
// whole tree of attached messages. Both only read the record.
[[nodiscard]] std::optional<std::string> non_empty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> attachment_index_name(const archive::Attachment& attachment) {
  if (const auto* message = std::get_if<archive::content::EmbeddedMessage>(&attachment.content)) {
    // A missing or empty subject falls through to the display name below.
    if (auto subject = non_empty(message->message->subject)) return subject;
  }
  return non_empty(attachment.display_name());
}

std::uint64_t count_attachments(const archive::MessageRecord& item) {
  // Attached messages still to visit; an explicit stack keeps deep nesting off the call stack.
  std::vector<const archive::MessageRecord*> pending{&item};
  std::uint64_t count = 0;
  while (!pending.empty()) {
    const archive::MessageRecord* message = pending.back();
    pending.pop_back();
    for (const archive::Attachment& attachment : message->attachments) {
      std::visit(
          [&](const auto& content) {
            using Content = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<Content, archive::content::File> ||
                          std::is_same_v<Content, archive::content::OleObject>) {
              ++count;
            } else if constexpr (std::is_same_v<Content, archive::content::EmbeddedMessage>) {
              // The pointer is borrowed from `item`, and the message itself adds nothing: one file
              // beside an attached message with two files counts 3.
              pending.push_back(&*content.message);
            }
          },
          attachment.content);
    }
  }
  return count;
}

}  // namespace service
