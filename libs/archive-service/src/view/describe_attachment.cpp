// describe_attachment.cpp - the attachment's kind, names, type, size and what can be done with it.
#include "view/describe_attachment.hpp"

#include <fmt/format.h>

#include "archive/export/file_names.hpp"
#include "archive/mime/content_id.hpp"
#include "archive/mime/content_type.hpp"
#include "text/ascii_case.hpp"
#include "text/lower_case.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";

/// The type from the MIME tag when it names one ("type/subtype"), else from the name's
/// extension; absent when neither says more than "application/octet-stream".
std::optional<std::string> attachment_content_type(const archive::Attachment& attachment,
                                                   const std::optional<std::string>& name) {
  if (attachment.mime_tag) {
    const std::string_view tag = text::trim_white_space(*attachment.mime_tag);
    if (tag.find('/') != std::string_view::npos) return text::to_lower_ascii(tag);
  }
  const std::string_view by_extension =
      archive::content_type_for_extension(name ? std::optional<std::string_view>(*name) : std::string_view());
  if (by_extension == kOctetStream) return std::nullopt;
  return std::string(by_extension);
}

std::string_view extension_for_type(const std::optional<std::string>& type) {
  static constexpr std::pair<std::string_view, std::string_view> kExtensions[] = {
      {"image/png", ".png"},  {"image/gif", ".gif"},      {"image/jpeg", ".jpg"},      {"text/html", ".html"},
      {"text/plain", ".txt"}, {"message/rfc822", ".eml"}, {"application/pdf", ".pdf"},
  };
  if (type) {
    for (const auto& [known, extension] : kExtensions) {
      if (*type == known) return extension;
    }
  }
  return ".bin";
}

std::string default_file_name(const archive::Attachment& attachment, const std::optional<std::string>& name,
                              const std::optional<std::string>& type) {
  if (name) return archive::sanitize_file_name(*name);
  return fmt::format("attachment-{}{}", attachment.index + 1, extension_for_type(type));
}

/// A declared size worth showing: present and above 0.
std::optional<std::uint64_t> declared_size(const archive::Attachment& attachment) {
  if (attachment.size && *attachment.size > 0) return static_cast<std::uint64_t>(*attachment.size);
  return std::nullopt;
}

std::optional<std::string> attached_kind_note(archive::ItemKind kind) {
  using archive::ItemKind;
  if (kind == ItemKind::Email || kind == ItemKind::Meeting || kind == ItemKind::Report) return std::nullopt;
  return "Attached " + text::to_lower_ascii(kind_label(kind));
}

void describe_embedded(AttachmentInfo& info, const std::optional<std::string>& name,
                       const archive::MessageRecord& message) {
  std::string label = name ? *name : (message.subject ? *message.subject : std::string("Attached message"));
  info.kind = AttachmentKind::EmbeddedMessage;
  info.name = label;
  info.content_type = "message/rfc822";
  info.can_save = true;
  info.can_open = true;
  info.note = attached_kind_note(message.kind);
  std::string_view stem = label;
  while (stem.ends_with(".msg")) stem.remove_suffix(4);
  info.suggested_file_name = archive::sanitize_file_name(stem) + ".eml";
}

}  // namespace

AttachmentInfo describe_attachment(const archive::Attachment& attachment,
                                   const std::set<std::string>& referenced_content_ids) {
  const std::optional<std::string> name = attachment.display_name();
  const std::optional<std::string> type = attachment_content_type(attachment, name);
  const bool referenced = attachment.content_id && !referenced_content_ids.empty() &&
                          referenced_content_ids.contains(archive::normalize_content_id(*attachment.content_id));

  AttachmentInfo info;
  info.index = attachment.index;
  info.name = name;
  info.content_type = type;
  info.content_id = attachment.content_id;
  info.is_inline = referenced;
  info.suggested_file_name = default_file_name(attachment, name, type);

  std::visit(
      [&](const auto& content) {
        using Content = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<Content, archive::content::File>) {
          const bool image = !type || type->starts_with("image/");
          info.kind = referenced && image ? AttachmentKind::InlineImage : AttachmentKind::File;
          info.size_bytes = content.size;
          info.can_save = true;
        } else if constexpr (std::is_same_v<Content, archive::content::EmbeddedMessage>) {
          describe_embedded(info, name, *content.message);
        } else if constexpr (std::is_same_v<Content, archive::content::OleObject>) {
          info.kind = AttachmentKind::UnsupportedObject;
          info.name = name ? *name : std::string("Embedded object");
          info.content_type = type ? *type : std::string("OLE object");
          info.size_bytes = content.size;
          info.note =
              "Unsupported embedded Outlook object. It is listed so nothing is hidden, but it cannot be opened or "
              "saved "
              "in this version.";
        } else if constexpr (std::is_same_v<Content, archive::content::Reference>) {
          info.kind = AttachmentKind::Link;
          info.note =
              content.path
                  ? fmt::format("Link to a file outside the archive: {}. The archive does not contain the file.",
                                *content.path)
                  : std::string("Link to a file outside the archive. The archive does not contain the file.");
        } else if constexpr (std::is_same_v<Content, archive::content::Missing>) {
          info.kind = AttachmentKind::Missing;
          info.size_bytes = declared_size(attachment);
          info.note = "The content of this attachment is not in the archive.";
        } else {
          info.kind = AttachmentKind::Unreadable;
          info.size_bytes = declared_size(attachment);
          info.note = "This attachment could not be read. The archive may be damaged at this point.";
        }
      },
      attachment.content);
  return info;
}

}  // namespace service
