// describe_attachment_test.cpp - kinds, names, types, sizes and notes of attachments in the view.
#include <gtest/gtest.h>

#include "view/describe_attachment.hpp"

namespace {

using service::AttachmentKind;
namespace content = archive::content;

// Builds attachments in memory and checks the description the view gets for each. The alternative
// held in attachment.content decides the kind and whether the attachment can be saved; name, type
// and size then come from the file name, the MIME tag, the content or a fixed fallback. The set
// passed as second argument holds the content ids in use, and a match makes a file inline. This
// helper supplies a file of 10 bytes without name or type, and the tests change just the fields
// they are about.
archive::Attachment file_attachment(std::uint64_t index, std::uint64_t size = 10) {
  archive::Attachment attachment;
  attachment.index = index;
  attachment.content = content::File{archive::InMemory{}, size};
  return attachment;
}

// With an empty set no content id can match, so nothing is taken as referenced.
const std::set<std::string> kNoReferences;

TEST(DescribeAttachment, UnnamedFilesAreNamedByPositionAndType) {
  struct Case {
    std::optional<std::string> mime_tag;
    std::optional<std::string> expected_type;
    std::string expected_name;
  };
  // The tag is trimmed and lowercased before use, and the type picks the extension.
  // application/zip is kept as the type but gets the same .bin as a file of no known type.
  const Case cases[] = {
      {"  IMAGE/PNG ", "image/png", "attachment-3.png"},
      {std::nullopt, std::nullopt, "attachment-3.bin"},
      {"png", std::nullopt, "attachment-3.bin"},  // a tag without "/" is not a type
      {"application/pdf", "application/pdf", "attachment-3.pdf"},
      {"text/plain", "text/plain", "attachment-3.txt"},
      {"message/rfc822", "message/rfc822", "attachment-3.eml"},
      {"application/zip", "application/zip", "attachment-3.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mime_tag.value_or("(none)"));
    // The index counts from 0 and the made-up name from 1, so index 2 gives attachment-3.
    auto attachment = file_attachment(2);
    attachment.mime_tag = c.mime_tag;
    const auto info = service::describe_attachment(attachment, kNoReferences);
    EXPECT_EQ(info.content_type, c.expected_type);
    EXPECT_EQ(info.suggested_file_name, c.expected_name);
    EXPECT_EQ(info.kind, AttachmentKind::File);
    EXPECT_EQ(info.size_bytes, 10U);
    EXPECT_TRUE(info.can_save);
    EXPECT_FALSE(info.can_open);
    EXPECT_FALSE(info.note.has_value());
  }
}

TEST(DescribeAttachment, ATagWithoutSlashGivesWayToTheNamesExtension) {
  auto attachment = file_attachment(0);
  attachment.mime_tag = "png";
  attachment.long_filename = "report.PDF";
  const auto info = service::describe_attachment(attachment, kNoReferences);
  // The tag "png" is no type, so the extension decides. It is matched without regard to case,
  // while the name keeps its capitals.
  EXPECT_EQ(info.content_type, "application/pdf");
  EXPECT_EQ(info.name, "report.PDF");
  EXPECT_EQ(info.suggested_file_name, "report.PDF");
}

TEST(DescribeAttachment, ReferencedFilesAreInlineAndImagesAmongThemInlineImages) {
  const std::set<std::string> referenced{"logo@x"};
  auto pdf = file_attachment(0);
  // Matches logo@x in the set, because the angle brackets are removed and the case is lowered
  // before the lookup.
  pdf.content_id = "<LOGO@x>";
  pdf.mime_tag = "application/pdf";
  const auto pdf_info = service::describe_attachment(pdf, referenced);
  EXPECT_TRUE(pdf_info.is_inline);
  EXPECT_EQ(pdf_info.kind, AttachmentKind::File);
  EXPECT_EQ(pdf_info.content_id, "<LOGO@x>") << "the stored id, not the normalised one";

  // Neither tag nor name gives a type here. A referenced file of unknown type is taken for an
  // inline image, while the PDF above stays a File; without a reference this one is a File too.
  auto untyped = file_attachment(0);
  untyped.content_id = "<LOGO@x>";
  EXPECT_EQ(service::describe_attachment(untyped, referenced).kind, AttachmentKind::InlineImage);
  EXPECT_EQ(service::describe_attachment(untyped, kNoReferences).kind, AttachmentKind::File);
}

TEST(DescribeAttachment, AttachedMessagesAreLabelledAndSavedAsEml) {
  // The name goes on the attachment, the subject and kind on the message inside it, so a case can
  // show which of them a label comes from.
  auto make = [](std::optional<std::string> name, std::optional<std::string> subject, archive::ItemKind kind) {
    archive::MessageRecord inner;
    inner.subject = std::move(subject);
    inner.kind = kind;
    archive::Attachment attachment;
    attachment.index = 1;
    attachment.long_filename = std::move(name);
    attachment.content = content::EmbeddedMessage{archive::Boxed<archive::MessageRecord>(std::move(inner))};
    return service::describe_attachment(attachment, kNoReferences);
  };
  const auto minutes = make("minutes.msg.msg", "Minutes", archive::ItemKind::Email);
  EXPECT_EQ(minutes.kind, AttachmentKind::EmbeddedMessage);
  EXPECT_EQ(minutes.name, "minutes.msg.msg");
  // Both .msg endings are removed before .eml is added; removing one would give minutes.msg.eml.
  EXPECT_EQ(minutes.suggested_file_name, "minutes.eml");
  EXPECT_EQ(minutes.content_type, "message/rfc822");
  EXPECT_FALSE(minutes.size_bytes.has_value());
  EXPECT_TRUE(minutes.can_save);
  EXPECT_TRUE(minutes.can_open);
  EXPECT_FALSE(minutes.note.has_value());

  // With neither a file name nor a subject, the fixed label serves as the name and as the base of
  // the file name.
  const auto unnamed = make(std::nullopt, std::nullopt, archive::ItemKind::Email);
  EXPECT_EQ(unnamed.name, "Attached message");
  EXPECT_EQ(unnamed.suggested_file_name, "Attached message.eml");
  // A subject is not a file name, so its .MSG is kept and .eml is added after it.
  EXPECT_EQ(make(std::nullopt, "Plan.MSG", archive::ItemKind::Email).suggested_file_name, "Plan.MSG.eml");

  // Contact, Appointment and Other are noted as something else than a message; Meeting and Report
  // get no note, like Email above.
  const std::pair<archive::ItemKind, std::optional<std::string>> notes[] = {
      {archive::ItemKind::Contact, "Attached contact"},    {archive::ItemKind::Appointment, "Attached calendar item"},
      {archive::ItemKind::Other, "Attached outlook item"}, {archive::ItemKind::Meeting, std::nullopt},
      {archive::ItemKind::Report, std::nullopt},
  };
  for (const auto& [kind, note] : notes) EXPECT_EQ(make("x", "y", kind).note, note);
}

TEST(DescribeAttachment, ContentThatCannotBeSavedSaysWhy) {
  auto ole = file_attachment(0);
  ole.content = content::OleObject{archive::InMemory{}, 77};
  const auto ole_info = service::describe_attachment(ole, kNoReferences);
  EXPECT_EQ(ole_info.kind, AttachmentKind::UnsupportedObject);
  EXPECT_EQ(ole_info.name, "Embedded object");
  // For an OLE object this field holds a label to show, not a MIME type; the size of 77 comes from
  // the content.
  EXPECT_EQ(ole_info.content_type, "OLE object");
  EXPECT_EQ(ole_info.size_bytes, 77U);
  EXPECT_FALSE(ole_info.can_save);

  auto link = file_attachment(0);
  link.content = content::Reference{"\\\\server\\share\\plan.docx"};
  EXPECT_EQ(service::describe_attachment(link, kNoReferences).note,
            "Link to a file outside the archive: \\\\server\\share\\plan.docx. The archive does not contain the file.");
  // Without a stored path the colon and the path drop out, and the rest of the note stays the
  // same.
  link.content = content::Reference{std::nullopt};
  EXPECT_EQ(service::describe_attachment(link, kNoReferences).note,
            "Link to a file outside the archive. The archive does not contain the file.");

  auto missing = file_attachment(0);
  missing.content = content::Missing{"gone"};
  // A size of 0 counts as unknown and leaves size_bytes empty, whereas the 12 set below is passed
  // on.
  missing.size = 0;
  const auto missing_info = service::describe_attachment(missing, kNoReferences);
  EXPECT_EQ(missing_info.kind, AttachmentKind::Missing);
  EXPECT_FALSE(missing_info.size_bytes.has_value());
  EXPECT_EQ(missing_info.note, "The content of this attachment is not in the archive.");
  missing.size = 12;
  EXPECT_EQ(service::describe_attachment(missing, kNoReferences).size_bytes, 12U);

  auto unreadable = file_attachment(0);
  // The reason "bad block" does not appear in the note, which uses a fixed text, as it does for
  // "gone" above.
  unreadable.content = content::Unreadable{"bad block"};
  const auto unreadable_info = service::describe_attachment(unreadable, kNoReferences);
  EXPECT_EQ(unreadable_info.kind, AttachmentKind::Unreadable);
  EXPECT_FALSE(unreadable_info.can_save);
  EXPECT_EQ(unreadable_info.note, "This attachment could not be read. The archive may be damaged at this point.");
}

}  // namespace
