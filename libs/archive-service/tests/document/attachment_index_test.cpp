// attachment_index_test.cpp - attachment names in the index and the attachment count.
#include "document/attachment_index.hpp"

#include <gtest/gtest.h>

#include "document/index_doc.hpp"

namespace {

using archive::Attachment;
using archive::MessageRecord;
namespace content = archive::content;

// These tests cover how attachments are counted and named for the index, on records built in
// memory. Files and OLE objects count; references, missing and unreadable content do not; an
// attached message adds what it contains but not itself. Names come from the subject for attached
// messages and from the display name otherwise, and a nameless attachment is left out of the
// joined text. The helpers wrap one kind of content with an optional long file name, and
// attached_message nests a whole record, so trees of any depth can be built.
Attachment with_content(archive::AttachmentContent c, std::optional<std::string> long_name = std::nullopt) {
  Attachment a;
  a.content = std::move(c);
  a.long_filename = std::move(long_name);
  return a;
}

Attachment file(std::string name = "f.bin") { return with_content(content::File{archive::NodeData{0x40}, 10}, name); }

Attachment attached_message(MessageRecord message, std::optional<std::string> name = "message.msg") {
  return with_content(content::EmbeddedMessage{archive::Boxed<MessageRecord>(std::move(message))}, std::move(name));
}

TEST(CountAttachments, CountsDataAndFollowsAttachedMessages) {
  MessageRecord inner;
  inner.attachments = {file(), with_content(content::Reference{"C:\\share\\x.doc"})};
  MessageRecord item;
  item.attachments = {file(), file(), attached_message(std::move(inner))};
  // Two files outside and one inside make 3; the reference and the attached message itself add
  // nothing.
  EXPECT_EQ(service::count_attachments(item), 3U);
}

TEST(CountAttachments, EachKindOfContent) {
  MessageRecord item;
  item.attachments = {with_content(content::OleObject{archive::InMemory{{1}}, 1}),
                      with_content(content::Reference{std::nullopt}), with_content(content::Missing{"method 7"}),
                      with_content(content::Unreadable{"bad subnode"}), attached_message(MessageRecord{})};
  // Only the OLE object counts, as the attached message is empty.
  EXPECT_EQ(service::count_attachments(item), 1U);
  EXPECT_TRUE(service::build_index_doc(item, 0, "").has_att);
}

TEST(CountAttachments, DeepNestingNeedsNoRecursion) {
  MessageRecord message;
  message.attachments = {file()};
  // Each turn wraps the message so far in a new one with a file of its own: 10000 files plus the
  // innermost one give 10001. The nested message is added last, which is where the loop below
  // looks for it.
  for (int depth = 0; depth < 10000; ++depth) {
    MessageRecord outer;
    outer.attachments.push_back(file());
    outer.attachments.push_back(attached_message(std::move(message)));
    message = std::move(outer);
  }
  EXPECT_EQ(service::count_attachments(message), 10001U);
  // Take the tree apart from the inside out, so that destroying it does not recurse either.
  while (!message.attachments.empty()) {
    auto* nested = std::get_if<content::EmbeddedMessage>(&message.attachments.back().content);
    if (nested == nullptr) break;
    // The nested record is moved into a local first, because assigning to `message` destroys the
    // attachments that hold it. Each step thus frees a single level, and the loop stops at the
    // innermost message, whose last attachment is a file.
    MessageRecord inner = std::move(*nested->message);
    message = std::move(inner);
  }
}

TEST(AttachmentIndexName, AttachedMessageGoesBySubject) {
  MessageRecord minutes;
  minutes.subject = "Minutes";
  EXPECT_EQ(service::attachment_index_name(attached_message(minutes, "minutes.msg")), "Minutes");

  MessageRecord untitled;
  EXPECT_EQ(service::attachment_index_name(attached_message(untitled, "untitled.msg")), "untitled.msg");
  // An empty subject is treated like a missing one, so the file name is used.
  untitled.subject = "";
  EXPECT_EQ(service::attachment_index_name(attached_message(untitled, "untitled.msg")), "untitled.msg");
  EXPECT_EQ(service::attachment_index_name(attached_message(untitled, std::nullopt)), std::nullopt);
}

TEST(AttachmentIndexName, OtherKindsGoByDisplayName) {
  // Clearing one name at a time shows the order: long file name, display name property, then short
  // file name. An empty string counts as no name.
  Attachment a = file("report.pdf");
  a.display_name_property = "Report";
  a.filename = "REPORT~1.PDF";
  EXPECT_EQ(service::attachment_index_name(a), "report.pdf");
  a.long_filename.reset();
  EXPECT_EQ(service::attachment_index_name(a), "Report");
  a.display_name_property.reset();
  EXPECT_EQ(service::attachment_index_name(a), "REPORT~1.PDF");
  a.filename = "";
  EXPECT_EQ(service::attachment_index_name(a), std::nullopt);
}

TEST(BuildIndexDoc, AttachmentNamesLeaveOutNamelessOnes) {
  MessageRecord minutes;
  minutes.subject = "Minutes";
  MessageRecord item;
  item.attachments = {file("a.txt"), with_content(content::Missing{"?"}), attached_message(minutes),
                      with_content(content::Reference{"\\\\srv\\b.doc"}, "b.doc")};
  // The nameless attachment leaves no extra space, and the attached message appears by its
  // subject, not as "message.msg".
  EXPECT_EQ(service::build_index_doc(item, 0, "").attachments, "a.txt Minutes b.doc");
}

}  // namespace
