// savable_attachment.cpp - the refusals of attachments that are not plain file data.
#include "save/savable_attachment.hpp"

#include <fmt/format.h>

#include <string>
#include <variant>

namespace service {
namespace {

// Hands back a pointer to an attachment's file content, or an error that says what the attachment
// holds instead. The kind of content is read from the variant: a File leaves savable_file early,
// and for the rest std::visit picks the refusal_of overload of the held type, whose sentence
// not_savable wraps in the shared title and hint.
constexpr std::string_view kNotSavableTitle = "This attachment cannot be saved";
constexpr std::string_view kNotSavableHint = "Other attachments of this message can still be saved.";

ApiError not_savable(std::string message) {
  return ApiError::with_message(ApiErrorCode::ATTACHMENT_NOT_SAVABLE, kNotSavableTitle, std::move(message),
                                kNotSavableHint);
}

constexpr std::string_view kMissingOrDamaged = "The content of this attachment is missing or damaged in the archive.";

// std::visit must compile for each alternative of the variant, so File needs an overload although
// savable_file returns before the visit.
std::string refusal_of(const archive::content::File&) { return {}; }  // never asked: files can be saved
std::string refusal_of(const archive::content::EmbeddedMessage&) {
  return "This is an attached message. Open it, or save it as an .eml file.";
}
std::string refusal_of(const archive::content::OleObject&) {
  return fmt::format("{}: it cannot be saved in this version.", "Unsupported embedded Outlook object");
}
std::string refusal_of(const archive::content::Reference&) {
  return "This attachment is only a link to a file outside the archive.";
}
std::string refusal_of(const archive::content::Missing&) { return std::string(kMissingOrDamaged); }
std::string refusal_of(const archive::content::Unreadable&) { return std::string(kMissingOrDamaged); }

}  // namespace

// The returned pointer reaches into `attachment`, so it is valid only while that attachment lives
// and keeps its content.
std::expected<const archive::content::File*, ApiError> savable_file(const archive::Attachment& attachment) {
  if (const auto* file = std::get_if<archive::content::File>(&attachment.content)) return file;
  return std::unexpected(
      not_savable(std::visit([](const auto& content) { return refusal_of(content); }, attachment.content)));
}

}  // namespace service
