// message_view_shape_test.cpp - the item view byte for byte: parties, bodies, attachments of each
// kind, the four detail variants and the percentage scale.
#include "shell/bridge/message_view_shape.hpp"

#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "independent_json.hpp"
#include "view/describe_attachment.hpp"

namespace shell {
namespace {

// Pins the text of an item view, from a full email to a view with nearly every field at its
// default. Each test fills a MessageView, writes it with write_message_view and compares the whole
// text or the slice it is about. Attachments in one test come from the service's
// describe_attachment, so that test covers the description and the shape together. Python parses
// complete views, never slices, because a slice needn't be valid JSON.
class MessageViewShape : public testing::ReadBackTest {};

using service::AttachmentInfo;
using service::AttachmentKind;
using service::MailAddress;
using service::MessageView;

// The view's text from "details" on, for the detail variants.
std::string details_text(const std::string& view_text) {
  // Both markers must be in the text, and warnings must come directly after details, or the slice
  // is wrong. Quotes inside string values are escaped, so neither marker can turn up within a
  // subject or a body.
  const auto start = view_text.find(",\"details\":");
  const auto end = view_text.rfind(",\"warnings\":");
  // The marker before the value is 11 characters long, counting the comma, both quotes and the
  // colon. With null as the details, the second marker starts 15 characters after the first, and
  // 15 - 11 leaves the four characters of null.
  return view_text.substr(start + 11, end - start - 11);
}

TEST_F(MessageViewShape, AFullEmailIsWrittenInKeyOrder) {
  MessageView view;
  view.id = "1.2097604";
  // The second step is the largest 64-bit value, so the path must be written as unsigned integers
  // in full.
  view.embedded_path = {2, std::numeric_limits<std::uint64_t>::max()};
  view.kind = archive::ItemKind::Email;
  view.kind_label = "Email";
  view.message_class = "IPM.Note";
  view.folder_path = {"Inbox"};
  view.subject = "Tab\there";
  view.from = MailAddress{"Anna", "anna@example.com"};
  view.on_behalf_of = MailAddress{"Boss", std::nullopt};
  // A party with neither name nor address is still written as an object with two nulls. Null in
  // place of the whole object is kept for a party that is absent, such as from in the contact
  // test.
  view.to = {MailAddress{"Bo", "bo@example.com"}, MailAddress{std::nullopt, std::nullopt}};
  view.cc = {MailAddress{"Cé", std::nullopt}};
  view.sent_at = "2024-03-02T09:15:00Z";
  // The content mixes what must be escaped (quotes, a backslash, CR, LF and a tab) with what must
  // stay raw, such as the slash in the closing tag. The count of 3 blocked images is carried as
  // given: the content itself has just one image, held inline as data.
  view.bodies.push_back({.kind = service::BodyKind::Html,
                         .label = "HTML",
                         .content = "<p class=\"x\">a\\b\r\n\t</p><img src=\"data:image/png;base64,AA==\">",
                         .formatting_preserved = true,
                         .blocked_remote_images = 3,
                         .notes = {"Recovered from the message's rich-text (RTF) body."}});
  // The second body has an empty notes list and a kind whose written name has a hyphen,
  // rtf-derived. Its é must appear as UTF-8 and not as an escape, or the text would not come back
  // from Python unchanged.
  view.bodies.push_back({.kind = service::BodyKind::RtfDerived,
                         .label = "Text from RTF",
                         .content = "héllo",
                         .formatting_preserved = false,
                         .blocked_remote_images = 0,
                         .notes = {}});
  view.default_body = 0;
  // Two of the flags and the sizes are written under names that differ from the fields, for
  // instance is_inline becomes inline. The key order in the expected text follows the order of the
  // fields here.
  view.attachments.push_back(AttachmentInfo{.index = 0,
                                            .kind = AttachmentKind::File,
                                            .name = "report.pdf",
                                            .suggested_file_name = "report.pdf",
                                            .size_bytes = 1024,
                                            .content_type = "application/pdf",
                                            .content_id = std::nullopt,
                                            .is_inline = false,
                                            .can_save = true,
                                            .can_open = false,
                                            .note = std::nullopt});
  view.warnings = {"Part of this item could not be read: recipients"};
  // bcc and received_at were never set, and show up as an empty list and null.
  expect_text(write_message_view(view),
              R"({"id":"1.2097604","embeddedPath":[2,18446744073709551615],"kind":"email","kindLabel":"Email",)"
              R"("messageClass":"IPM.Note","folderPath":["Inbox"],"subject":"Tab\there",)"
              R"("from":{"name":"Anna","address":"anna@example.com"},"onBehalfOf":{"name":"Boss","address":null},)"
              R"("to":[{"name":"Bo","address":"bo@example.com"},{"name":null,"address":null}],)"
              R"("cc":[{"name":"Cé","address":null}],"bcc":[],"sentAt":"2024-03-02T09:15:00Z","receivedAt":null,)"
              R"("bodies":[{"kind":"html","label":"HTML",)"
              R"("content":"<p class=\"x\">a\\b\r\n\t</p><img src=\"data:image/png;base64,AA==\">",)"
              R"("formattingPreserved":true,"blockedRemoteImages":3,)"
              R"("notes":["Recovered from the message's rich-text (RTF) body."]},)"
              R"({"kind":"rtf-derived","label":"Text from RTF","content":"héllo","formattingPreserved":false,)"
              R"("blockedRemoteImages":0,"notes":[]}],"defaultBody":0,)"
              R"("attachments":[{"index":0,"kind":"file","name":"report.pdf","suggestedFileName":"report.pdf",)"
              R"("sizeBytes":1024,"contentType":"application/pdf","contentId":null,"inline":false,"canSave":true,)"
              R"("canOpen":false,"note":null}],"details":null,)"
              R"("warnings":["Part of this item could not be read: recipients"]})");
}

TEST_F(MessageViewShape, AContactWithoutBodiesOrPartiesStillWritesEveryKey) {
  MessageView view;
  view.id = "1.4";
  view.kind = archive::ItemKind::Contact;
  view.kind_label = "Contact";
  // With no bodies there is nothing to point at, and -1 says so. The field must therefore be
  // written as a signed number.
  view.default_body = -1;
  // Phones are written as a list of label and number objects in the order given, not as one object
  // keyed by label, so two numbers with the same label can both be kept.
  view.details = service::ContactDetails{.display_name = "Anna",
                                         .company = std::nullopt,
                                         .job_title = "CTO",
                                         .emails = {"a@example.com"},
                                         .phones = {{"Mobile", "+46 70"}, {"Business fax", "1"}}};
  // The defaults differ by field: an unset subject is an empty string, while an unset message
  // class, sender or date is null.
  expect_text(write_message_view(view),
              R"({"id":"1.4","embeddedPath":[],"kind":"contact","kindLabel":"Contact","messageClass":null,)"
              R"("folderPath":[],"subject":"","from":null,"onBehalfOf":null,"to":[],"cc":[],"bcc":[],)"
              R"("sentAt":null,"receivedAt":null,"bodies":[],"defaultBody":-1,"attachments":[],)"
              R"("details":{"type":"contact","displayName":"Anna","company":null,"jobTitle":"CTO",)"
              R"("emails":["a@example.com"],"phones":[{"label":"Mobile","number":"+46 70"},)"
              R"({"label":"Business fax","number":"1"}]},"warnings":[]})");
}

TEST_F(MessageViewShape, DetailVariantsOpenWithTheirType) {
  struct Case {
    service::ItemDetails details;
    std::string expected;
  };
  // Each variant appears with its fields unset as well as filled. Flags such as all_day and
  // recurring have three states, so unset must give null and not false, while lists that are empty
  // give [] and never null.
  const Case cases[] = {
      {service::AppointmentDetails{.start = "2024-01-01T10:00:00Z",
                                   .end = std::nullopt,
                                   .location = "Room \"7\"",
                                   .all_day = false,
                                   .recurring = std::nullopt},
       R"({"type":"appointment","start":"2024-01-01T10:00:00Z","end":null,"location":"Room \"7\"","allDay":false,)"
       R"("recurring":null})"},
      {service::AppointmentDetails{.all_day = true, .recurring = true},
       R"({"type":"appointment","start":null,"end":null,"location":null,"allDay":true,"recurring":true})"},
      {service::AppointmentDetails{},
       R"({"type":"appointment","start":null,"end":null,"location":null,"allDay":null,"recurring":null})"},
      {service::TaskDetails{
           .start = std::nullopt, .due = "2024-02-01T00:00:00Z", .complete = false, .percent_complete = 0.5},
       R"({"type":"task","start":null,"due":"2024-02-01T00:00:00Z","complete":false,"percentComplete":50.0})"},
      {service::TaskDetails{}, R"({"type":"task","start":null,"due":null,"complete":null,"percentComplete":null})"},
      {service::DistributionListDetails{}, R"({"type":"distribution-list","memberNames":[]})"},
      {service::DistributionListDetails{{"A", "B"}}, R"({"type":"distribution-list","memberNames":["A","B"]})"},
      {service::ContactDetails{},
       R"({"type":"contact","displayName":null,"company":null,"jobTitle":null,"emails":[],"phones":[]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    MessageView view;
    view.details = c.details;
    const std::string text = write_message_view(view);
    // Only the details are compared, so a change to another part of the view does not disturb
    // these rows. The complete text still goes to Python below.
    EXPECT_EQ(details_text(text), c.expected);
    read_back(text);
  }
}

// The stored fraction is scaled to the percentage the page shows; what is not finite is null.
TEST_F(MessageViewShape, PercentCompleteIsAPercentage) {
  struct Case {
    std::optional<double> stored;
    std::string written;
  };
  // The scaling does not clamp: -0.25 gives -25.0. 0.3333 gives 33.33, the shortest text for the
  // product. Infinity can come from the input or from the multiplication, so the check for finite
  // values has to come after the scaling.
  const Case cases[] = {
      {0.0, "0.0"},
      {1.0, "100.0"},
      {0.5, "50.0"},
      {0.125, "12.5"},
      {0.3333, "33.33"},
      {-0.25, "-25.0"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::max(), "null"},  // overflows to infinity when scaled
      {std::nullopt, "null"},
  };
  std::vector<std::string> texts;
  for (const Case& c : cases) {
    MessageView view;
    view.details = service::TaskDetails{.percent_complete = c.stored};
    texts.push_back(write_message_view(view));
    // The closing brace belongs to the search because percentComplete is the last member of
    // details. It makes the number match to its end, so 50.0 could not be accepted as the start of
    // a longer number.
    EXPECT_NE(texts.back().find("\"percentComplete\":" + c.written + "}"), std::string::npos) << texts.back();
  }
  // One Python run takes all the views, and the numbers it gives back are then compared as values.
  const std::vector<std::string> python = testing::python_round_trips(texts);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(cases[i].written);
    const auto read = nlohmann::json::parse(python[i], nullptr, false)["details"]["percentComplete"];
    // The stored optional is read only in the other branch, where the expected text is a number
    // and so a value is known to be present. The rows that expect null include the empty optional.
    if (cases[i].written == "null") {
      EXPECT_TRUE(read.is_null());
    } else {
      // Exact equality is right here: the test does the same multiplication, and the shortest text
      // of a double reads back as that same double.
      EXPECT_EQ(read.get<double>(), *cases[i].stored * 100.0);
    }
  }
}

TEST_F(MessageViewShape, AttachmentsOfEachKindCarryTheirFlagsAndNotes) {
  // The service's description of each kind of attachment decides the flags and notes; the shape
  // carries them as described.
  namespace content = archive::content;
  // Fills in just the index and the content. Name, type and content id stay unset, so a test sees
  // the fallback for each unless it sets the field itself.
  const auto attachment = [](std::uint64_t index, archive::AttachmentContent body) {
    archive::Attachment made;
    made.index = index;
    made.content = std::move(body);
    return made;
  };
  archive::Attachment image = attachment(1, content::File{.data = archive::InMemory{}, .size = 99});
  image.mime_tag = "image/png";
  // This id is also in the referenced set below, and the expected kind is inline-image with inline
  // true. The image has no name, so the suggested one is built from the index plus one and the
  // type: index 1 gives attachment-2.png.
  image.content_id = "img1@x";
  archive::MessageRecord meeting;
  // The item kind shows in the result: the expected note calls this attachment a calendar item.
  meeting.kind = archive::ItemKind::Appointment;
  archive::Attachment embedded =
      attachment(2, content::EmbeddedMessage{.message = archive::Boxed<archive::MessageRecord>(meeting)});
  // The name has no extension, and the suggested file name adds one: Meeting becomes Meeting.eml.
  embedded.long_filename = "Meeting";
  // A known size of 0 must be written as 0. Null is for a size that isn't known, as with the link
  // and the missing content.
  archive::Attachment ole = attachment(3, content::OleObject{.data = archive::InMemory{}, .size = 0});
  archive::Attachment unreadable = attachment(6, content::Unreadable{.reason = "bad block"});
  // Unreadable content is given no size here, so the 5 in the expected text comes from the
  // attachment's own field. The reasons passed in, bad block and no data, do not appear in the
  // text; the notes are fixed sentences.
  unreadable.size = 5;
  const std::set<std::string> referenced{"img1@x"};
  MessageView view;
  // The indexes run from 1 to 6 while the positions in the list run from 0 to 5, so the test would
  // notice if the position were written in place of the attachment's own index.
  for (const archive::Attachment& each : {image, embedded, ole, attachment(4, content::Reference{}),
                                          attachment(5, content::Missing{.reason = "no data"}), unreadable}) {
    view.attachments.push_back(service::describe_attachment(each, referenced));
  }
  const std::string text = write_message_view(view);
  // Cuts from the attachments key up to the comma before details, so the comparison covers the key
  // and the entire array and nothing of what follows.
  const std::string attachments =
      text.substr(text.find("\"attachments\":"), text.find(",\"details\":") - text.find("\"attachments\":"));
  EXPECT_EQ(
      attachments,
      R"("attachments":[)"
      R"({"index":1,"kind":"inline-image","name":null,"suggestedFileName":"attachment-2.png","sizeBytes":99,)"
      R"("contentType":"image/png","contentId":"img1@x","inline":true,"canSave":true,"canOpen":false,"note":null},)"
      R"({"index":2,"kind":"embedded-message","name":"Meeting","suggestedFileName":"Meeting.eml","sizeBytes":null,)"
      R"("contentType":"message/rfc822","contentId":null,"inline":false,"canSave":true,"canOpen":true,)"
      R"("note":"Attached calendar item"},)"
      R"({"index":3,"kind":"unsupported-object","name":"Embedded object",)"
      R"("suggestedFileName":"attachment-4.bin","sizeBytes":0,"contentType":"OLE object","contentId":null,)"
      R"("inline":false,"canSave":false,"canOpen":false,"note":"Unsupported embedded Outlook object. It is )"
      R"(listed so nothing is hidden, but it cannot be opened or saved in this version."},)"
      R"({"index":4,"kind":"link","name":null,"suggestedFileName":"attachment-5.bin","sizeBytes":null,)"
      R"("contentType":null,"contentId":null,"inline":false,"canSave":false,"canOpen":false,)"
      R"("note":"Link to a file outside the archive. The archive does not contain the file."},)"
      R"({"index":5,"kind":"missing","name":null,"suggestedFileName":"attachment-6.bin","sizeBytes":null,)"
      R"("contentType":null,"contentId":null,"inline":false,"canSave":false,"canOpen":false,)"
      R"("note":"The content of this attachment is not in the archive."},)"
      R"({"index":6,"kind":"unreadable","name":null,"suggestedFileName":"attachment-7.bin","sizeBytes":5,)"
      R"("contentType":null,"contentId":null,"inline":false,"canSave":false,"canOpen":false,)"
      R"("note":"This attachment could not be read. The archive may be damaged at this point."}])");
  read_back(text);
}

TEST_F(MessageViewShape, IllFormedTextFromTheArchiveStillGivesValidJson) {
  MessageView view;
  // Neither 0xFF nor 0xFE can occur in UTF-8, and each becomes its own replacement character, so
  // two are expected.
  view.subject = "bad \xff\xfe subject";
  // 0xC3 opens a two-byte sequence, but 0x28 is a plain opening parenthesis and cannot continue
  // it. Only the first byte is replaced and the parenthesis is kept. The final 0x01 is valid UTF-8
  // but a control character, so it is escaped.
  view.bodies.push_back({.kind = service::BodyKind::Plain, .label = "Plain text", .content = "\xc3\x28\x01"});
  view.default_body = 0;
  const std::string text = write_message_view(view);
  EXPECT_NE(text.find(R"("subject":"bad )"
                      "\uFFFD\uFFFD"
                      R"( subject")"),
            std::string::npos);
  EXPECT_NE(text.find(R"("content":")"
                      "\uFFFD"
                      R"((\u0001")"),
            std::string::npos);
  // Python decodes the file as strict UTF-8, so a single bad byte left in the text would make the
  // read fail.
  read_back(text);
}

}  // namespace
}  // namespace shell
