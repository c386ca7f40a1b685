// message_record_test.cpp - items read whole through the writer: header fields, parties and
// the address rule, recipient types, bodies and their HTML storage forms, subject prefixes.
#include <gtest/gtest.h>

#include "source/read_message.hpp"
#include "test_archive.hpp"

namespace archive {
namespace {

using namespace archive::testing;
using pst_writer::ltp::Property;
namespace tag = pst_writer::messaging::tag;

// Writes a distinct value into nearly every header field, so that two swapped fields would show up
// as a mismatch.
TEST(MessageRecord, HeaderFieldsAndPartiesComeBackAsWritten) {
  pm::MessageDraft draft;
  draft.message_class = "IPM.Note";
  draft.subject = "Quarterly figures";
  draft.sender = {.name = "Ann Smith", .address_type = "SMTP", .email = "ann@example.com"};
  // An EX address is a directory path, not an Internet address. The separate SMTP value therefore
  // becomes the usable address, and the path is kept as the stored email.
  draft.sent_representing = {
      .name = "Boss", .address_type = "EX", .email = "/o=Org/cn=boss", .smtp = "boss@example.com"};
  draft.display_to = "Bob";
  draft.display_cc = "Carol";
  draft.display_bcc = "Dan";
  draft.submit_time = 0x01D9'0000'0000'0000;
  draft.delivery_time = 0;
  draft.internet_message_id = "<id@example.com>";
  draft.in_reply_to = "<parent@example.com>";
  draft.references = "<root@example.com> <parent@example.com>";
  draft.transport_headers = "Received: from x\r\n";
  std::optional<TestArchive> keep;
  const MessageRecord record = read_one(draft, keep);

  EXPECT_EQ(record.nid, kFirstItem);
  EXPECT_EQ(record.depth, 0u);
  // The path runs from the outermost folder down to the one that holds the item.
  EXPECT_EQ(record.folder_path, (std::vector<std::string>{"Top of Personal Folders", "Inbox"}));
  EXPECT_EQ(record.message_class, "IPM.Note");
  EXPECT_EQ(record.kind, ItemKind::Email);
  EXPECT_EQ(record.subject, "Quarterly figures");
  ASSERT_TRUE(record.sender);
  EXPECT_EQ(*record.sender, (Address{"Ann Smith", "ann@example.com", "SMTP", "ann@example.com"}));
  ASSERT_TRUE(record.sent_representing);
  EXPECT_EQ(*record.sent_representing, (Address{"Boss", "boss@example.com", "EX", "/o=Org/cn=boss"}));
  EXPECT_EQ(record.display_to, "Bob");
  EXPECT_EQ(record.display_cc, "Carol");
  EXPECT_EQ(record.display_bcc, "Dan");
  EXPECT_EQ(record.submit_time, 0x01D9'0000'0000'0000u);
  EXPECT_EQ(record.delivery_time, 0u);  // a zero time is kept as stored
  EXPECT_EQ(record.internet_message_id, "<id@example.com>");
  EXPECT_EQ(record.in_reply_to, "<parent@example.com>");
  EXPECT_EQ(record.references, "<root@example.com> <parent@example.com>");
  EXPECT_EQ(record.transport_headers, "Received: from x\r\n");
  // A sound item must read without any warning; otherwise a warning would no longer point to
  // damage.
  EXPECT_TRUE(record.warnings.empty());
}

// The expected Address lists the name, the usable SMTP address, the address type and the email
// text as stored. The second stays absent when the stored text cannot serve as an SMTP address,
// but the fourth still keeps that text.
struct AddressCase {
  const char* what;
  pm::AddressDraft stored;
  std::optional<Address> expected;
};

// The email text counts as an SMTP address if its type is SMTP in any letter case, or if it
// contains an @. An address held in the separate SMTP field is used beside an EX path or alone. A
// sender needs a non-empty name, email or SMTP address; a type by itself is not enough.
TEST(MessageRecord, SenderFollowsTheAddressRule) {
  const AddressCase cases[] = {
      {"EX address without @",
       {.name = "Ann", .address_type = "EX", .email = "/o=Org/cn=ann"},
       Address{"Ann", std::nullopt, "EX", "/o=Org/cn=ann"}},
      {"type smtp in lower case",
       {.name = "Ann", .address_type = "smtp", .email = "ann"},
       Address{"Ann", "ann", "smtp", "ann"}},
      {"type SMTPX is not SMTP",
       {.address_type = "SMTPX", .email = "ann"},
       Address{std::nullopt, std::nullopt, "SMTPX", "ann"}},
      {"no type, but an @",
       {.email = "ann@example.com"},
       Address{std::nullopt, "ann@example.com", std::nullopt, "ann@example.com"}},
      {"SMTP address beside an EX address",
       {.address_type = "EX", .email = "/o=Org", .smtp = "a@b.c"},
       Address{std::nullopt, "a@b.c", "EX", "/o=Org"}},
      {"SMTP address alone", {.smtp = "a@b.c"}, Address{std::nullopt, "a@b.c", std::nullopt, std::nullopt}},
      {"name alone", {.name = "Ann"}, Address{"Ann", std::nullopt, std::nullopt, std::nullopt}},
      {"address type alone gives no sender", {.address_type = "SMTP"}, std::nullopt},
      {"empty texts count as absent", {.name = "", .email = "", .smtp = ""}, std::nullopt},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<TestArchive> keep;
    const MessageRecord record = read_one({.sender = c.stored}, keep);
    // Comparing the optionals directly lets one line cover both the cases with a sender and those
    // that expect none.
    EXPECT_EQ(record.sender, c.expected);
  }
}

// Rows must come back in the order written, including those with an unknown type or no texts,
// because the checks match them by index.
TEST(MessageRecord, RecipientsKeepRowOrderTypesAndMailboxes) {
  pm::MessageDraft draft;
  // The fourth and last rows give no type and are expected as To with value 1. An explicit 0 is
  // not treated as missing: it stays Other with value 0.
  draft.recipients = {
      {.type = 1, .display_name = "To One", .address_type = "SMTP", .email = "one@example.com"},
      {.type = 2, .display_name = "Cc Two", .address_type = "EX", .email = "/o=Org/cn=two", .smtp = "two@x.org"},
      {.type = 3, .display_name = "Bcc Three", .address_type = "EX", .email = "/o=Org/cn=three"},
      {.display_name = "No type"},
      {.type = 0x10000001, .display_name = "Flagged"},
      {.type = 0},
      {.type = -1},
      {},
  };
  std::optional<TestArchive> keep;
  const MessageRecord record = read_one(draft, keep);
  // This must stop the test on a mismatch, because the loop and the mailbox checks below index the
  // rows directly.
  ASSERT_EQ(record.recipients.size(), 8u);
  using K = RecipientType::Kind;
  // The whole value decides the kind: 0x10000001 is Other even though its low bits equal the To
  // type. Values that fit no kind are kept, and -1 stays negative instead of turning into a large
  // unsigned number.
  const std::pair<K, std::int64_t> types[] = {
      {K::To, 1},    {K::Cc, 2},     {K::Bcc, 3}, {K::To, 1}, {K::Other, 0x10000001},
      {K::Other, 0}, {K::Other, -1}, {K::To, 1}};
  for (std::size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(record.recipients[i].recipient_type.kind, types[i].first);
    EXPECT_EQ(record.recipients[i].recipient_type.value, types[i].second);
  }
  EXPECT_EQ(record.recipients[0].mailbox, (Address{"To One", "one@example.com", "SMTP", "one@example.com"}));
  EXPECT_EQ(record.recipients[1].mailbox, (Address{"Cc Two", "two@x.org", "EX", "/o=Org/cn=two"}));
  EXPECT_EQ(record.recipients[2].mailbox, (Address{"Bcc Three", std::nullopt, "EX", "/o=Org/cn=three"}));
  EXPECT_EQ(record.recipients[7].mailbox, Address{});  // a row without texts is still a recipient
}

// The draft asks for a recipient and an attachment, but no_subnodes keeps both out of the item. An
// item that has no subnode tree at all is valid, so the lists are empty without a warning, unlike
// a tree that is present but unreadable.
TEST(MessageRecord, MessageWithoutSubnodesHasNoRecipientsAttachmentsOrWarnings) {
  pm::MessageDraft draft;
  draft.recipients = {{.display_name = "Ann"}};
  draft.attachments = {pm::AttachmentDraft::file("a.txt", {1, 2, 3})};
  draft.no_subnodes = true;
  std::optional<TestArchive> keep;
  const MessageRecord record = read_one(draft, keep);
  EXPECT_TRUE(record.recipients.empty());
  EXPECT_TRUE(record.attachments.empty());
  EXPECT_TRUE(record.warnings.empty());
}

// An absent `expected` means no subject at all, which differs from a subject that is present but
// empty.
struct SubjectCase {
  const char* stored;
  std::optional<std::string> expected;
};

// When the text starts with \x01, that character and the one after it are removed. A text holding
// only the marker therefore gives an empty subject, while a stored empty text gives none.
TEST(MessageRecord, SubjectPrefixMarkerIsStripped) {
  const SubjectCase cases[] = {
      {"\x01\x05RE: Lunch", "RE: Lunch"},  // only the marker goes; the reply prefix stays
      {"\x01", ""},
      {"\x01\x01", ""},  // the marker and one character: present, empty
      {"", std::nullopt},
      {"Plain", "Plain"},
  };
  for (const SubjectCase& c : cases) {
    SCOPED_TRACE(c.stored);
    std::optional<TestArchive> keep;
    const MessageRecord record = read_one({.subject = std::string(c.stored)}, keep);
    EXPECT_EQ(record.subject, c.expected);
  }
}

// The storage form decides which code page applies. Binary HTML uses only the Internet code page,
// 8-bit HTML uses the message code page, and Unicode HTML is converted to UTF-8 and reported as
// 65001 whatever the item says.
TEST(MessageRecord, HtmlBytesTakeTheirCodePageByStorage) {
  struct Case {
    const char* what;
    pm::HtmlDraft html;
    std::optional<std::int32_t> message_cp;
    std::optional<std::int32_t> internet_cp;
    std::optional<std::uint32_t> expected_cp;
  };
  // Where both code pages are set for binary or 8-bit HTML they differ, so taking the wrong one
  // fails: 8-bit HTML with 1250 and 28591 must report 1250.
  const Case cases[] = {
      {"binary with PR_INTERNET_CPID", {"<p>x</p>", pm::HtmlStorage::Binary}, 1252, 28591, 28591},
      {"binary ignores PR_MESSAGE_CODEPAGE", {"<p>x</p>", pm::HtmlStorage::Binary}, 1252, std::nullopt, std::nullopt},
      {"8-bit takes the item's code page", {"<p>x</p>", pm::HtmlStorage::String8}, 1250, 28591, 1250},
      {"8-bit without a code page", {"<p>x</p>", pm::HtmlStorage::String8}, std::nullopt, std::nullopt, std::nullopt},
      {"Unicode is UTF-8", {"<p>x</p>", pm::HtmlStorage::Unicode}, 1252, 1252, 65001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<TestArchive> keep;
    const MessageRecord record =
        read_one({.html = c.html, .message_code_page = c.message_cp, .internet_code_page = c.internet_cp}, keep);
    ASSERT_TRUE(record.bodies.html);
    // The same eight bytes are expected from each storage form. For the Unicode case this proves
    // the conversion, since the text takes sixteen bytes as UTF-16.
    EXPECT_EQ(record.bodies.html->bytes, (std::vector<std::uint8_t>{'<', 'p', '>', 'x', '<', '/', 'p', '>'}));
    EXPECT_EQ(record.bodies.html->code_page, c.expected_cp);
  }
}

// Code page 1200 is UTF-16LE, where the zero byte after '>' is half of a character. A terminator
// must be removed as a whole two-byte unit: cutting single zero bytes would leave five bytes here
// instead of six.
TEST(MessageRecord, Utf16HtmlIn8BitStorageKeepsItsLastUnit) {
  // "<p>" in UTF-16LE, stored as PT_STRING8 with and without a terminating zero unit.
  const std::vector<std::uint8_t> units{'<', 0, 'p', 0, '>', 0};
  // The lengths are given explicitly because the texts contain zero bytes, at which a plain C
  // string would end. The 8-byte form has one terminating unit, and both forms must yield the same
  // six bytes.
  for (const std::string_view stored : {std::string_view("<\0p\0>\0", 6), std::string_view("<\0p\0>\0\0\0", 8)}) {
    SCOPED_TRACE(stored.size());
    std::optional<TestArchive> keep;
    const MessageRecord record = read_one(
        {.html = pm::HtmlDraft{std::string(stored), pm::HtmlStorage::String8}, .message_code_page = 1200}, keep);
    ASSERT_TRUE(record.bodies.html);
    EXPECT_EQ(record.bodies.html->bytes, units);
    EXPECT_EQ(record.bodies.html->code_page, 1200u);
  }
}

// Mixes values small enough for the heap with values that need subnodes in one item, so both read
// paths must return complete data.
TEST(MessageRecord, BodiesAreReadWholeFromTheHeapAndFromSubnodes) {
  const std::string long_body(20000, 'b');  // beyond a heap allocation: stored in a subnode
  pm::MessageDraft draft;
  draft.body = long_body;
  // Three arbitrary bytes are enough because the record returns the compressed RTF as stored,
  // without unpacking it.
  draft.rtf_compressed = pst_writer::Bytes{0x10, 0x20, 0x30};
  draft.rtf_in_sync = true;
  draft.native_body = 3;
  // Also larger than a single heap allocation, so binary data takes the subnode path as well as
  // text.
  draft.html = pm::HtmlDraft{std::string(5000, 'h'), pm::HtmlStorage::Binary};
  std::optional<TestArchive> keep;
  const MessageRecord record = read_one(draft, keep);
  EXPECT_EQ(record.bodies.body, long_body);
  ASSERT_TRUE(record.bodies.html);
  EXPECT_EQ(record.bodies.html->bytes.size(), 5000u);
  EXPECT_EQ(record.bodies.rtf_compressed, (std::vector<std::uint8_t>{0x10, 0x20, 0x30}));
  EXPECT_TRUE(record.bodies.has_rtf);
  EXPECT_EQ(record.bodies.rtf_in_sync, true);
  EXPECT_EQ(record.bodies.native_body, 3);
}

// Properties that exist but hold no bytes read the same as missing ones. has_rtf must agree and
// stay false for an empty RTF value.
TEST(MessageRecord, EmptyBodyValuesReadAsAbsent) {
  pm::MessageDraft draft;
  draft.body = "";
  draft.html = pm::HtmlDraft{"", pm::HtmlStorage::Binary};
  draft.rtf_compressed = pst_writer::Bytes{};
  std::optional<TestArchive> keep;
  const MessageRecord record = read_one(draft, keep);
  EXPECT_EQ(record.bodies.body, std::nullopt);
  EXPECT_EQ(record.bodies.html, std::nullopt);
  EXPECT_EQ(record.bodies.rtf_compressed, std::nullopt);
  EXPECT_FALSE(record.bodies.has_rtf);
}

// A body that cannot be found costs only its own field: the item still reads, and each loss leaves
// one warning.
TEST(MessageRecord, DamagedBodyPropertiesBecomeWarningsInStepOrder) {
  pm::MessageDraft draft;
  // References to subnodes the message does not have, in the order the warnings must follow.
  draft.extra = {Property::reference(tag::PR_TRANSPORT_MESSAGE_HEADERS, pff::ptype::kString, 0x7FF1F),
                 Property::reference(tag::PR_RTF_COMPRESSED, pff::ptype::kBinary, 0x7FE1F),
                 Property::reference(tag::PR_HTML, pff::ptype::kBinary, 0x7FD1F),
                 Property::reference(tag::PR_BODY, pff::ptype::kString, 0x7FC1F)};
  // No code page has this number, so 8-bit strings fall back to windows-1252 and the fallback is
  // reported after the property warnings.
  draft.message_code_page = 12345;
  std::optional<TestArchive> keep;
  const MessageRecord record = read_one(draft, keep);
  // The warnings follow the reader's steps, not the order of the draft's properties: body, HTML,
  // RTF, headers, then the code page. Comparing the whole list fixes the order, the wording and
  // the absence of extra warnings.
  EXPECT_EQ(record.warnings, (std::vector<std::string>{
                                 "plain-text body points at missing subnode 0x7FC1F",
                                 "HTML body points at missing subnode 0x7FD1F",
                                 "RTF body points at missing subnode 0x7FE1F",
                                 "transport headers points at missing subnode 0x7FF1F",
                                 "unknown code page 12345; 8-bit strings decoded as windows-1252",
                             }));
  EXPECT_EQ(record.bodies.body, std::nullopt);
  EXPECT_EQ(record.bodies.html, std::nullopt);
  EXPECT_FALSE(record.bodies.has_rtf);
  EXPECT_EQ(record.transport_headers, std::nullopt);
}

// A damaged recipient table must not cost the rest of the item: the read succeeds, the subject is
// kept and the recipient list is empty.
TEST(MessageRecord, UnreadableRecipientTableIsAWarning) {
  std::optional<TestArchive> keep;
  keep.emplace();
  pm::MessageDraft draft;
  draft.subject = "still read";
  // The writer's own table is switched off so that the filler bytes added under the same subnode
  // id take its place.
  draft.recipient_table = false;
  draft.extra_subnodes = {{pm::kRecipientTableNid, keep->builder().add_data(pst_writer::Bytes(24, 0xC3)), 0}};
  keep->add_item(kFirstItem, draft);
  auto record = keep->open().read_item(kFirstItem);
  ASSERT_TRUE(record) << record.error();
  ASSERT_EQ(record->warnings.size(), 1u);
  // Only the start is compared, as the rest of the text gives the cause reported by the table
  // reader.
  EXPECT_TRUE(record->warnings[0].starts_with("recipient table could not be read: ")) << record->warnings[0];
  EXPECT_TRUE(record->recipients.empty());
  EXPECT_EQ(record->subject, "still read");
}

// The item's properties and its subnodes hang on two separate block ids. Damage to the second must
// leave values stored in the first, such as the subject, readable.
TEST(MessageRecord, UnreadableSubnodeTreeLeavesTheContextReadable) {
  std::optional<TestArchive> keep;
  keep.emplace();
  pm::MessageDraft draft;
  draft.subject = "no subnodes to be had";
  draft.no_subnodes = true;
  // The object is written without subnodes and its node added by hand, so that a sound data block
  // can be paired with a subnode id of the test's choosing.
  const pm::WrittenObject object = pm::write_message_object(keep->builder(), draft);
  // A subnode tree id that no block backs.
  keep->builder().add_node({.nid = kFirstItem, .bid_data = object.bid_data, .bid_sub = 0x7FFFF2, .nid_parent = kInbox});
  auto record = keep->open().read_item(kFirstItem);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->subject, "no subnodes to be had");
  // Recipients and attachments both depend on the subnode tree, so each reports its own loss,
  // recipients first. The size check also guards the indexing below.
  ASSERT_EQ(record->warnings.size(), 2u) << ::testing::PrintToString(record->warnings);
  EXPECT_TRUE(record->warnings[0].starts_with("recipient table could not be read: ")) << record->warnings[0];
  EXPECT_TRUE(record->warnings[1].starts_with("subnode tree unreadable; attachments cannot be enumerated: "))
      << record->warnings[1];
  EXPECT_TRUE(record->attachments.empty());
}

// Without a readable property context there is nothing to build a record from, so the read fails
// as a whole instead of returning an empty record with warnings.
TEST(MessageRecord, ItemWhoseContextIsDamagedFailsWithTheOpenText) {
  std::optional<TestArchive> keep;
  keep.emplace();
  // A hundred zero bytes carry no valid heap header, so the block can be loaded but not opened as
  // a property context.
  keep->builder().add_node(
      {.nid = kFirstItem, .bid_data = keep->builder().add_data(pst_writer::Bytes(100, 0x00)), .nid_parent = kInbox});
  ArchiveSource& source = keep->open();
  auto record = source.read_item(kFirstItem);
  ASSERT_FALSE(record);
  // Opening the properties directly on the same source supplies the expected error, so the test
  // need not repeat its wording.
  auto direct = source.open_item_properties(kFirstItem);
  ASSERT_FALSE(direct);
  EXPECT_EQ(record.error(), direct.error());  // passed on unchanged
}

}  // namespace
}  // namespace archive
