// kind_details_test.cpp - the values of appointments, contacts, tasks and contact groups read
// through the named-property map, and the one-off member entries of contact groups.
#include <gtest/gtest.h>

#include <array>
#include <variant>

#include "source/read_message.hpp"
#include "test_archive.hpp"

namespace archive {
namespace {

using namespace archive::testing;
using pst_writer::Bytes;
using pst_writer::ltp::Property;
namespace tag = pst_writer::messaging::tag;
namespace named = pst_writer::messaging::named_id;

// The draft sets only the class and the given properties, so a test controls what its details can
// be built from. `keep` belongs to the caller and is passed through to read_one.
MessageRecord read_kind(const char* message_class, std::vector<Property> extra, std::optional<TestArchive>& keep) {
  pm::MessageDraft draft;
  draft.message_class = message_class;
  draft.extra = std::move(extra);
  return read_one(draft, keep);
}

// A meeting request must produce the same details type as a plain appointment. std::get throws if
// the variant holds another alternative, so the comparison checks the type as well as the values.
// The recurring flag is stored as the integer 0 and expected as false.
TEST(KindDetails, AppointmentsAndMeetingsReadTheirNamedValues) {
  for (const char* message_class : {"IPM.Appointment", "IPM.Schedule.Meeting.Request"}) {
    SCOPED_TRACE(message_class);
    std::optional<TestArchive> keep;
    const MessageRecord record =
        read_kind(message_class,
                  {Property::time(named::kAppointmentStart, 1000), Property::time(named::kAppointmentEnd, 2000),
                   Property::unicode(named::kLocation, "Room 4"), Property::boolean(named::kAllDay, true),
                   Property::int32(named::kRecurring, 0)},
                  keep);
    ASSERT_TRUE(record.details);
    EXPECT_EQ(std::get<details::Appointment>(*record.details),
              (details::Appointment{1000, 2000, "Room 4", true, false}));
  }
}

// The message class alone decides that details exist. Without a name map the stored start time
// cannot be matched to its field, so the result is a default Appointment, not an absent one and
// not an error.
TEST(KindDetails, AppointmentWithoutANameMapStillHasEmptyDetails) {
  std::optional<TestArchive> keep;
  keep.emplace(false);
  pm::write_message_store(keep->builder(), {});
  pm::MessageDraft draft{.message_class = "IPM.Appointment"};
  draft.extra = {Property::time(named::kAppointmentStart, 1000)};
  keep->add_item(kFirstItem, draft, 0x9999);
  auto record = keep->open().read_item(kFirstItem);
  ASSERT_TRUE(record) << record.error();
  ASSERT_TRUE(record->details);
  EXPECT_EQ(std::get<details::Appointment>(*record->details), details::Appointment{});
}

// The empty second address is dropped and the list closes up, so the third address lands at index
// 1. Phones are expected as Business, Home, Business fax although the draft lists Home first.
TEST(KindDetails, ContactsCollectAddressesPhonesAndNames) {
  std::optional<TestArchive> keep;
  const MessageRecord record = read_kind(
      "IPM.Contact",
      {Property::unicode(named::kEmail1Address, "one@example.com"), Property::unicode(named::kEmail2Address, ""),
       Property::unicode(named::kEmail3Address, "three@example.com"),
       Property::unicode(tag::PR_HOME_TELEPHONE_NUMBER, "555-home"),
       Property::unicode(tag::PR_BUSINESS_TELEPHONE_NUMBER, "555-work"),
       Property::unicode(tag::PR_BUSINESS_FAX_NUMBER, "555-fax"), Property::unicode(tag::PR_DISPLAY_NAME, "Ann Smith"),
       Property::unicode(tag::PR_COMPANY_NAME, "Example Ltd"), Property::unicode(tag::PR_TITLE, "Engineer")},
      keep);
  ASSERT_TRUE(record.details);
  const auto& contact = std::get<details::Contact>(*record.details);
  EXPECT_EQ(contact.emails, (std::vector<std::string>{"one@example.com", "three@example.com"}));
  EXPECT_EQ(contact.phones,
            (std::vector<ContactPhone>{{"Business", "555-work"}, {"Home", "555-home"}, {"Business fax", "555-fax"}}));
  EXPECT_EQ(contact.display_name, "Ann Smith");
  EXPECT_EQ(contact.company, "Example Ltd");
  EXPECT_EQ(contact.job_title, "Engineer");
}

TEST(KindDetails, ContactNameFallsBackToTheStoredSubject) {
  std::optional<TestArchive> keep;
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, \x01Bob would become the character 0x1B followed by "ob".
  pm::MessageDraft draft{.message_class = "IPM.Contact", .subject = std::string("\x01\x01") + "Bob"};
  const MessageRecord with_subject = read_one(draft, keep);
  ASSERT_TRUE(with_subject.details);
  // The name fallback takes the subject as stored, with its two marker characters, while
  // record.subject has them removed.
  EXPECT_EQ(std::get<details::Contact>(*with_subject.details).display_name, std::string("\x01\x01") + "Bob");
  EXPECT_EQ(with_subject.subject, "Bob");

  const MessageRecord bare = read_kind("IPM.Contact", {}, keep);
  ASSERT_TRUE(bare.details);
  // With neither a name nor a subject to fall back on, the details are still present but equal a
  // default Contact.
  EXPECT_EQ(std::get<details::Contact>(*bare.details), details::Contact{});
}

// A float is taken as it is and an integer is only converted, not scaled: 50 becomes 50.0, not
// 0.5. A text value gives no percentage, yet the dates and the completion flag beside it must
// still be read.
TEST(KindDetails, TaskPercentCompleteIsFloatOrConvertedInteger) {
  struct Case {
    const char* what;
    Property percent;
    std::optional<double> expected;
  };
  const Case cases[] = {
      {"float", Property::float64(named::kPercentComplete, 0.25), 0.25},
      {"integer", Property::int32(named::kPercentComplete, 50), 50.0},
      {"text", Property::unicode(named::kPercentComplete, "50"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<TestArchive> keep;
    const MessageRecord record =
        read_kind("IPM.TaskRequest.Accept",
                  {c.percent, Property::time(named::kTaskStart, 11), Property::time(named::kTaskDue, 22),
                   Property::boolean(named::kTaskComplete, false)},
                  keep);
    ASSERT_TRUE(record.details);
    EXPECT_EQ(std::get<details::Task>(*record.details), (details::Task{11, 22, c.expected, false}));
  }
}

// Each item carries an appointment start, so the missing details must follow from the message
// class and not from a lack of properties to read.
TEST(KindDetails, OnlyTheDetailedKindsHaveDetails) {
  for (const char* message_class :
       {"IPM.Note", "IPM.StickyNote", "IPM.Activity", "REPORT.IPM.Note.NDR", "IPM.Sharing"}) {
    SCOPED_TRACE(message_class);
    std::optional<TestArchive> keep;
    EXPECT_FALSE(read_kind(message_class, {Property::time(named::kAppointmentStart, 1)}, keep).details);
  }
}

std::vector<std::string> members_of(Property members) {
  std::optional<TestArchive> keep;
  const MessageRecord record = read_kind("IPM.DistList", {std::move(members)}, keep);
  // The placeholder keeps a record without details distinguishable from a list with no members,
  // which several cases expect.
  if (!record.details) return {"(no details)"};
  return std::get<details::DistributionList>(*record.details).member_names;
}

TEST(KindDetails, DistributionListMembersAreTheOneOffDisplayNames) {
  // 0xD800 opens a surrogate pair that 'B' cannot complete, so this name is not valid UTF-16 and
  // its entry must give no member.
  const std::uint16_t lone_surrogate[] = {'A', 0xD800, 'B'};
  Bytes not_one_off = pm::one_off_entry("Spoofed", "SMTP", "s@example.com");
  not_one_off[4] ^= 0xFF;  // the provider UID no longer matches
  const std::array<Bytes, 5> entries = {pm::one_off_entry("Ann", "SMTP", "ann@example.com"),
                                        pm::one_off_entry("Bj\xF6rn", "SMTP", "b@example.com", false),
                                        pm::one_off_entry_units(lone_surrogate), not_one_off,
                                        pm::one_off_entry("", "SMTP", "nameless@example.com")};
  // Two of the five entries survive: the broken name, the foreign provider and the empty name are
  // skipped without ending the list. The 8-bit 0xF6 comes back as the UTF-8 pair C3 B6.
  EXPECT_EQ(members_of(pm::one_off_members_property(entries)), (std::vector<std::string>{"Ann", "Bj\xC3\xB6rn"}));
}

TEST(KindDetails, DistributionListCountsAndOffsetsAreBounded) {
  const Bytes ann = pm::one_off_entry("Ann", "SMTP", "a@example.com");
  const Bytes bob = pm::one_off_entry("Bob", "SMTP", "b@example.com");
  const std::array<Bytes, 2> two = {ann, bob};
  const Bytes good = pm::multi_binary(two);
  // Changes one little-endian field in a copy of the sound value. The count is at offset 0, Ann's
  // offset at 4 and Bob's at 8, each four bytes wide.
  const auto with_u32 = [&](std::size_t offset, std::uint32_t value) {
    Bytes bytes = good;
    pst_writer::put_le(std::span<std::uint8_t>(bytes), offset, value);
    return bytes;
  };
  // The bytes are stored as given, so a damaged layout reaches the reader without being rebuilt
  // from its entries.
  const auto as_members = [](const Bytes& bytes) { return Property::stored(named::kOneOffMembers, 0x1102, bytes); };
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<std::string> expected;
  };
  // An entry ends where the next one starts, and the last ends with the value, so one bad offset
  // can spoil two entries: 0xFFFF in Bob's slot loses both, while in Ann's slot it loses only her.
  // The count 0x4000'0000 times four bytes is 2^32, which wraps to 0 in 32-bit arithmetic, so a
  // bounds check must not multiply in that width.
  const Case cases[] = {
      {"sound", good, {"Ann", "Bob"}},
      {"count of zero", with_u32(0, 0), {}},
      {"more offsets than fit", with_u32(0, 0x4000'0000), {}},
      // A third offset read from Ann's first bytes (0): Ann keeps her bounds, Bob's end lies
      // before his start, and the third runs from 0 over the count, which is no one-off entry.
      {"count one more than stored", with_u32(0, 3), {"Ann"}},
      {"second offset beyond the end ends the first entry there too", with_u32(8, 0xFFFF), {}},
      {"first offset beyond the end", with_u32(4, 0xFFFF), {"Bob"}},
      {"shorter than a count", Bytes{1, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(members_of(as_members(c.bytes)), c.expected);
  }
}

}  // namespace
}  // namespace archive
