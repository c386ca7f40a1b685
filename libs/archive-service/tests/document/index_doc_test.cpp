// index_doc_test.cpp - the fields of index documents, drawn from in-memory item records.
#include "document/index_doc.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using archive::Address;
using archive::MessageRecord;
using archive::Recipient;
using archive::RecipientType;

// Each part can be left out on its own, because the fallbacks under test depend on which of the
// three are present.
Address party(std::optional<std::string> name, std::optional<std::string> smtp,
              std::optional<std::string> email = std::nullopt) {
  Address a;
  a.name = std::move(name);
  a.address = std::move(smtp);
  a.email_address = std::move(email);
  return a;
}

Recipient recipient(Address mailbox, RecipientType::Kind kind = RecipientType::Kind::To) {
  Recipient r;
  r.recipient_type.kind = kind;
  r.mailbox = std::move(mailbox);
  return r;
}

// The name is what the index text takes from this attachment; the three content bytes merely make
// it a file whose stated size matches its data.
archive::Attachment file_attachment(std::string long_name) {
  archive::Attachment a;
  a.content = archive::content::File{archive::InMemory{{1, 2, 3}}, 3};
  a.long_filename = std::move(long_name);
  return a;
}

// The record sets different values in the sender and the represented party, so a mix-up of the two
// shows in the result. The whole documents are compared at the end, not field by field.
TEST(BuildIndexDoc, FillsEveryField) {
  MessageRecord item;
  item.nid = 0x200024;
  item.kind = archive::ItemKind::Meeting;
  item.subject = "Budget review";
  item.sender = party("Anna Berg", "anna@example.com", "/o=EX/cn=anna");
  // Has no SMTP address, so the party text falls back to the e-mail address, whereas the sender
  // above has both and its e-mail address must not appear.
  item.sent_representing = party("Boss", std::nullopt, "boss@example.com");
  item.recipients = {recipient(party("Carl", "carl@example.com")),
                     recipient(party(std::nullopt, std::nullopt, "X400:dora"), RecipientType::Kind::Cc)};
  // The Cc display text stays unset on purpose: a missing display text must leave no extra blank
  // between the To and Bcc texts.
  item.display_to = "Carl";
  item.display_bcc = "Eve";
  item.submit_time = 132854688000000000;  // 2022-01-01 00:00 UTC
  item.bodies.body = "Numbers attached.";
  item.attachments = {file_attachment("q1.xlsx")};

  const service::IndexDoc doc = service::build_index_doc(item, 0x8062, "Inbox/Projects");
  service::IndexDoc expected;
  expected.nid = 0x200024;
  expected.folder = 0x8062;
  expected.folder_path = "Inbox/Projects";
  expected.kind = archive::ItemKind::Meeting;
  expected.subject = "Budget review";
  expected.sender = "Boss";
  // FILETIME counts 100 ns steps from 1601, the index counts milliseconds from 1970:
  // (132854688000000000 - 116444736000000000) / 10000 = 1640995200000.
  expected.date = 1640995200000;
  expected.has_att = true;
  // Both parties are searchable, the sender first and the represented one after it, although the
  // sender field above holds just the latter's name.
  expected.sender_text = "Anna Berg anna@example.com Boss boss@example.com";
  // Recipients come first in their order, whatever their kind, then the display texts. Repeats are
  // kept, which is why "Carl" stands here twice.
  expected.recipients = "Carl carl@example.com X400:dora Carl Eve";
  expected.body = "Numbers attached.";
  expected.attachments = "q1.xlsx";
  EXPECT_EQ(doc, expected);
}

// A missing time must give no date, not 0, because 0 is a real date, the start of 1970. The kind
// of a fresh record is Email.
TEST(BuildIndexDoc, AnEmptyItemGivesEmptyTexts) {
  MessageRecord item;
  item.nid = 7;
  const service::IndexDoc doc = service::build_index_doc(item, 0, "");
  EXPECT_EQ(doc.nid, 7U);
  EXPECT_EQ(doc.folder, 0U);
  EXPECT_EQ(doc.kind, archive::ItemKind::Email);
  EXPECT_TRUE(doc.subject.empty() && doc.sender.empty() && doc.sender_text.empty() && doc.recipients.empty() &&
              doc.body.empty() && doc.attachments.empty() && doc.folder_path.empty());
  EXPECT_EQ(doc.date, std::nullopt);
  EXPECT_FALSE(doc.has_att);
}

// A part that is absent adds no blank: the name alone gives "Anna" with nothing after it. The
// e-mail address counts just when the SMTP address is missing.
TEST(PartyText, NameThenSmtpElseEmailAddress) {
  const std::pair<Address, std::string_view> cases[] = {
      {party("Anna", "anna@x.org", "EX:anna"), "Anna anna@x.org"},
      {party("Anna", std::nullopt, "EX:anna"), "Anna EX:anna"},
      {party(std::nullopt, "anna@x.org"), "anna@x.org"},
      {party("Anna", std::nullopt), "Anna"},
      {party(std::nullopt, std::nullopt), ""},
  };
  for (const auto& [address, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(service::party_text(address), text);
  }
}

// Once a represented party is present it decides alone, even when it yields an empty text: in the
// third row the sender has a name and an address, yet the result is "". Unlike party_text, neither
// party's e-mail address stands in for a missing SMTP address.
TEST(IndexSender, PrefersSentRepresentingAndNeverTheEmailAddress) {
  struct Case {
    std::string_view name;
    // Optional, since an absent party and a present one without a name take different paths.
    std::optional<Address> sender;
    std::optional<Address> representing;
    std::string_view expected;
  };
  const Case cases[] = {
      {"representing name", party("S", "s@x"), party("R", "r@x"), "R"},
      {"representing smtp", party("S", "s@x"), party(std::nullopt, "r@x"), "r@x"},
      {"representing with only an e-mail address", party("S", "s@x"), party(std::nullopt, std::nullopt, "EX:r"), ""},
      {"sender name", party("S", "s@x"), std::nullopt, "S"},
      {"sender smtp", party(std::nullopt, "s@x", "EX:s"), std::nullopt, "s@x"},
      {"neither", std::nullopt, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRecord item;
    item.sender = c.sender;
    item.sent_representing = c.representing;
    EXPECT_EQ(service::index_sender(item), c.expected);
  }
}

// The middle recipient gives an empty text but is still joined, so "A" and "B" end up two blanks
// apart. An unset display text, by contrast, is left out together with its blank.
TEST(BuildIndexDoc, EmptyRecipientKeepsItsPlace) {
  MessageRecord item;
  item.recipients = {recipient(party("A", std::nullopt)), recipient(party(std::nullopt, std::nullopt)),
                     recipient(party("B", std::nullopt))};
  item.display_cc = "A; B";
  EXPECT_EQ(service::build_index_doc(item, 0, "").recipients, "A  B A; B");
}

TEST(IndexDate, SubmitTimeFirstAndZeroMeansNone) {
  // The 100 ns steps from 1601 to 1970; 10000 of them make one millisecond, so adding 10000 to
  // this must give 1.
  constexpr std::uint64_t kEpoch1970 = 116444736000000000;
  struct Case {
    std::string_view name;
    std::optional<std::uint64_t> submit;
    std::optional<std::uint64_t> delivery;
    std::optional<std::int64_t> expected;
  };
  // The last rows fix the order of the arithmetic: the time is divided by 10000 first and the
  // offset of 11644473600000 ms is subtracted after. A time of 1 gives 0 - 11644473600000;
  // subtracting first and then truncating would end in 599999. All bits set is -1 when read as
  // signed, which also divides to 0. A submit time of 0 is present, so it blocks the delivery time
  // although it gives no date itself.
  const Case cases[] = {
      {"1970 gives 0", kEpoch1970, std::nullopt, 0},
      {"submit wins over delivery", kEpoch1970 + 10000, kEpoch1970 + 50000, 1},
      {"delivery alone", std::nullopt, kEpoch1970 + 20000, 2},
      {"submit of 0 gives none even with delivery", 0, kEpoch1970, std::nullopt},
      {"delivery of 0 gives none", std::nullopt, 0, std::nullopt},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
      {"integer division truncates", kEpoch1970 + 9999, std::nullopt, 0},
      {"before 1970", 1, std::nullopt, -11644473600000},
      {"negative FILETIME read as signed", 0xFFFFFFFFFFFFFFFF, std::nullopt, -11644473600000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageRecord item;
    item.submit_time = c.submit;
    item.delivery_time = c.delivery;
    EXPECT_EQ(service::index_date(item), c.expected);
  }
}

}  // namespace
