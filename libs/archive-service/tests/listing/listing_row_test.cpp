// listing_row_test.cpp - the rules by which one item's summary properties become a listing
// row, read from the item's own properties and from a contents-table row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "listing_archive.hpp"
#include "service/listing/listing_row.hpp"

namespace {

using namespace listing_test;
using archive::ItemKind;
using service::ListingRow;

// The shared FILETIMEs' Unix milliseconds, and one more time, worked out independently
// (Python's datetime).
constexpr std::int64_t kMarch2024Millis = 1'709'285'400'000;
// A FILETIME counts 100 ns steps from 1601, so dividing by 10,000 and taking off the
// 11,644,473,600,000 ms between 1601 and 1970 gives Unix time: 13,348,540,799,000 -
// 11,644,473,600,000 = 1,704,067,199,000.
constexpr std::int64_t kNewYearsEveMillis = 1'704'067'199'000;
// A second and a half past 1999-07-04T12:00:00Z: the text drops the fraction, the sort time
// keeps its milliseconds.
constexpr std::uint64_t kJuly1999 = 125'755'632'015'000'000;
// 12,575,563,201,500 - 11,644,473,600,000; the closing 500 is the half second that a conversion
// through whole seconds would lose.
constexpr std::int64_t kJuly1999Millis = 931'089'601'500;

// One item to write and the row it must give. A case has no id of its own: its position in the
// vector becomes its item number, so the tests must add and read the items in the same order.
struct RowCase {
  const char* name;
  pm::MessageDraft draft;
  ListingRow expected;  // nid filled in by the test
};

// Sets only the fields a dated case is about. The rest keep the defaults of ListingRow, so a case
// also states that nothing else in the draft shows up in the row.
ListingRow dated(std::int64_t millis, const char* date, const char* subject = "") {
  return ListingRow{.sort_time = millis, .subject = subject, .date = date};
}
ListingRow with_subject(const char* subject) { return ListingRow{.subject = subject}; }
ListingRow with_from(const char* from) { return ListingRow{.from = from}; }
ListingRow with_kind(ItemKind kind) { return ListingRow{.kind = kind}; }

// The cases pin down choices as well as values. A time is picked by being present with the right
// type, not by being useful: a submit time of 0 still hides a good delivery time, while one stored
// as an integer lets the delivery time through. Names work the other way, since an empty one is
// passed over. The marker rule counts characters, not bytes: "\x01\xC3\xA9 Hi" loses three bytes
// and keeps " Hi".
std::vector<RowCase> row_cases() {
  std::vector<RowCase> cases = {
      {"a whole e-mail",
       {.message_class = "IPM.Note",
        .subject = "Quarterly report",
        .sender = {.name = "Bob Sender", .email = "bob@example.com"},
        .sent_representing = {.name = "Ann Owner", .email = "ann@example.com"},
        .submit_time = kMarch2024,
        .delivery_time = kNewYearsEve,
        .extra = {Property::int32(tag::PR_MESSAGE_FLAGS, 0x11), Property::int32(tag::PR_MESSAGE_SIZE, 2048)}},
       {.sort_time = kMarch2024Millis,
        .size = 2048,
        .subject = "Quarterly report",
        .from = "Ann Owner",
        .date = "2024-03-01T09:30:00Z",
        .has_attachments = true}},
      // Subjects: the marker and the one character after it go, whatever its width.
      {"marker and length character stripped", {.subject = "\x01\x04Re: Lunch"}, with_subject("Re: Lunch")},
      {"a two-byte character after the marker", {.subject = "\x01\xC3\xA9 Hi"}, with_subject(" Hi")},
      {"the marker alone", {.subject = "\x01"}, with_subject("")},
      {"no marker, kept as is", {.subject = " Fwd: \x02x"}, with_subject(" Fwd: \x02x")},
      {"no subject", {}, with_subject("")},
      // Times: the submit time is chosen whenever it is there.
      {"submit time wins",
       {.submit_time = kNewYearsEve, .delivery_time = kMarch2024},
       dated(kNewYearsEveMillis, "2023-12-31T23:59:59Z")},
      {"delivery time without a submit time",
       {.delivery_time = kJuly1999},
       dated(kJuly1999Millis, "1999-07-04T12:00:01Z")},
      {"a submit time of 0 means no date", {.submit_time = 0, .delivery_time = kMarch2024}, ListingRow{}},
      {"a delivery time of 0", {.delivery_time = 0}, ListingRow{}},
      {"a submit time stored as an integer is no time",
       {.delivery_time = kMarch2024,
        .extra = {Property::int64(tag::PR_CLIENT_SUBMIT_TIME, static_cast<std::int64_t>(kNewYearsEve))}},
       dated(kMarch2024Millis, "2024-03-01T09:30:00Z")},
      // From: representing name, sender name, representing address, sender address.
      {"sender name without a representing name",
       {.sender = {.name = "Bob", .email = "bob@example.com"}, .sent_representing = {.email = "ann@example.com"}},
       with_from("Bob")},
      {"an empty representing name counts as none",
       {.sender = {.name = "Bob"}, .sent_representing = {.name = ""}},
       with_from("Bob")},
      {"representing address before sender address",
       {.sender = {.email = "bob@example.com"}, .sent_representing = {.email = "ann@example.com"}},
       with_from("ann@example.com")},
      {"sender address alone", {.sender = {.email = "bob@example.com"}}, with_from("bob@example.com")},
      {"nobody", {.sender = {.address_type = "SMTP"}}, with_from("")},
      // Flags and size.
      {"flags without the attachment bit", {.extra = {Property::int32(tag::PR_MESSAGE_FLAGS, 0x01)}}, ListingRow{}},
      {"the attachment bit alone",
       {.extra = {Property::int32(tag::PR_MESSAGE_FLAGS, 0x10)}},
       ListingRow{.has_attachments = true}},
      {"a negative size is none", {.extra = {Property::int32(tag::PR_MESSAGE_SIZE, -5)}}, ListingRow{}},
      {"a size of 0", {.extra = {Property::int32(tag::PR_MESSAGE_SIZE, 0)}}, ListingRow{.size = 0}},
      {"a size stored as text is none", {.extra = {Property::unicode(tag::PR_MESSAGE_SIZE, "12")}}, ListingRow{}},
      // Kinds from the message class.
      {"no class is an e-mail", {}, with_kind(ItemKind::Email)},
      {"appointment", {.message_class = "IPM.Appointment"}, with_kind(ItemKind::Appointment)},
      {"contact", {.message_class = "IPM.Contact"}, with_kind(ItemKind::Contact)},
      {"meeting request", {.message_class = "IPM.Schedule.Meeting.Request"}, with_kind(ItemKind::Meeting)},
      {"sticky note", {.message_class = "IPM.StickyNote"}, with_kind(ItemKind::Note)},
  };
  return cases;
}

// Writes all cases into one archive and reads each back through its own property context, so the
// rules are checked on stored properties and not on the drafts.
TEST(ListingRow, ItemPropertiesFollowTheRowRules) {
  const std::vector<RowCase> cases = row_cases();
  ListingArchive archive;
  archive.add_folder(folder_nid(0), {.tables = false});
  for (std::uint32_t i = 0; i < cases.size(); ++i) archive.add_item(item_nid(i), folder_nid(0), cases[i].draft);
  // open() builds the file from what the builder holds at that moment, so the items have to be
  // added first. The reference points into the source that `archive` owns and is valid only as
  // long as that object lives.
  archive::ArchiveSource& source = archive.open().source;
  for (std::uint32_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto properties = source.open_item_properties(item_nid(i));
    ASSERT_TRUE(properties) << properties.error();
    ListingRow expected = cases[i].expected;
    // The table of cases cannot know the id, which depends on the position; without this line the
    // rows would differ in nid alone.
    expected.nid = item_nid(i);
    EXPECT_EQ(service::read_listing_row(item_nid(i), *properties), expected);
  }
}

// The same rules with the contents table as the origin. Row 0 has a submit time of 0 beside a real
// delivery time and must stay undated; row 1 has an empty representing name and a size of -1, so
// it falls back to "Bob" and shows no size; row 2 has an id and no properties, so everything but
// the nid stays at its default.
TEST(ListingRow, ContentsTableRowsFollowTheSameRules) {
  ListingArchive archive;
  archive.add_folder(
      folder_nid(0),
      {.contents = {{item_nid(0),
                     "\x01\x04Re: Lunch",
                     {Property::unicode(tag::PR_MESSAGE_CLASS, "IPM.Appointment"),
                      Property::time(tag::PR_CLIENT_SUBMIT_TIME, 0),
                      Property::time(tag::PR_MESSAGE_DELIVERY_TIME, kMarch2024),
                      Property::unicode(tag::PR_SENDER_NAME, "Bob"), Property::int32(tag::PR_MESSAGE_FLAGS, 0x10),
                      Property::int32(tag::PR_MESSAGE_SIZE, 700)}},
                    {item_nid(1),
                     "Dated",
                     {Property::time(tag::PR_MESSAGE_DELIVERY_TIME, kJuly1999),
                      Property::unicode(tag::PR_SENT_REPRESENTING_NAME, ""),
                      Property::unicode(tag::PR_SENDER_NAME, "Bob"), Property::int32(tag::PR_MESSAGE_SIZE, -1)}},
                    {item_nid(2), "", {}}},
       .contents_columns = summary_columns()});
  archive::ArchiveSource& source = archive.open().source;
  auto table = source.open_contents_table(folder_nid(0));
  // Two checks in one: the call may fail, and it may succeed without giving a table. Both must
  // pass before the double dereference below.
  ASSERT_TRUE(table && *table);
  // Fatal on purpose, because the loop below reads rows 0 to 2 without asking again how many there
  // are.
  ASSERT_EQ((*table)->row_count(), 3u);
  // In the order the rows were given to the folder, since the loop pairs them by index.
  const ListingRow expected[] = {
      {.size = 700,
       .subject = "Re: Lunch",
       .from = "Bob",
       .nid = item_nid(0),
       .has_attachments = true,
       .kind = ItemKind::Appointment},
      {.sort_time = kJuly1999Millis,
       .subject = "Dated",
       .from = "Bob",
       .date = "1999-07-04T12:00:01Z",
       .nid = item_nid(1)},
      {.nid = item_nid(2)},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const archive::ContentsRow row = (*table)->row(i);
    // The id comes from the table row itself, and the row then serves as the property source in
    // place of an item's opened properties.
    EXPECT_EQ(service::read_listing_row(row.row_id(), row), expected[i]);
  }
}

/// Answers every id with the value of its kind, or with nothing, and notes each id asked for.
class RecordingSource final : public archive::PropertySource {
 public:
  // The answer mode is fixed for the life of the object, so each pass of the test needs a source
  // of its own.
  explicit RecordingSource(bool answers) : answers_(answers) {}

  // The id is noted before the answer is chosen, so a question that gets nothing is recorded too.
  // The text is not empty, because an empty name would send the row on to its next fallback.
  [[nodiscard]] std::optional<std::string> text(std::uint16_t id) const override {
    asked.insert(id);
    return answers_ ? std::optional<std::string>("text") : std::nullopt;
  }
  // As message flags, 0x10 is the attachment bit; as a size it is simply 16.
  [[nodiscard]] std::optional<std::int64_t> integer(std::uint16_t id) const override {
    asked.insert(id);
    return answers_ ? std::optional<std::int64_t>(0x10) : std::nullopt;
  }
  [[nodiscard]] std::optional<std::uint64_t> time(std::uint16_t id) const override {
    asked.insert(id);
    return answers_ ? std::optional<std::uint64_t>(kMarch2024) : std::nullopt;
  }
  [[nodiscard]] std::optional<bool> boolean(std::uint16_t id) const override {
    asked.insert(id);
    return answers_ ? std::optional<bool>(true) : std::nullopt;
  }

  // Mutable because the overridden getters are const. The four getters share one set, so it tells
  // which ids were asked for, but not how often or as which type.
  mutable std::set<std::uint16_t> asked;

 private:
  bool answers_;
};

// Guards the id list against the reader in both directions: an id read but not listed would be
// lost when only the listed properties are loaded, and one listed but not read would be loaded for
// nothing.
TEST(ListingRow, ReadsOnlyTheIdsItsListNamesAndEveryOneOfThem) {
  // A source that answers nothing makes the row try every fallback; one that answers all
  // stops at the first: between them every id the row can read is asked for.
  std::set<std::uint16_t> asked;
  for (const bool answers : {false, true}) {
    // A fresh source for each pass; the ids of both passes are merged below.
    RecordingSource source(answers);
    (void)service::read_listing_row(item_nid(0), source);
    asked.insert(source.asked.begin(), source.asked.end());
  }
  // Turning the list into a set drops repeats, which is why the sizes are compared as well: a
  // repeated id would pass the first check and fail the second.
  const std::set<std::uint16_t> listed(service::kListingRowIds.begin(), service::kListingRowIds.end());
  EXPECT_EQ(asked, listed);
  EXPECT_EQ(listed.size(), service::kListingRowIds.size()) << "an id is listed twice";
}

TEST(ListingRow, ItemPropertiesOfTheListedIdsGiveTheFullRow) {
  // Every case, including 8-bit texts decoded by the item's own code page, read once from
  // the full properties and once from only the ids the row reads.
  std::vector<RowCase> cases = row_cases();
  // In code page 1252 the bytes FC and DF are ü and ß. The literal is split before the final "e"
  // because a hex escape takes in every hex digit that follows, and "e" is one.
  cases.push_back({"8-bit texts in the item's code page",
                   {.message_code_page = 1252,
                    .extra = {Property::string8(tag::PR_SUBJECT,
                                                "Gr\xFC\xDF"
                                                "e"),
                              Property::string8(tag::PR_SENDER_NAME, "J\xFCrgen")}},
                   {.subject = "Grüße", .from = "Jürgen"}});
  ListingArchive archive;
  archive.add_folder(folder_nid(0), {.tables = false});
  for (std::uint32_t i = 0; i < cases.size(); ++i) archive.add_item(item_nid(i), folder_nid(0), cases[i].draft);
  // The broken item takes the first number after the cases, which is why the loop below runs up to
  // and including cases.size().
  archive.add_broken_item(item_nid(static_cast<std::uint32_t>(cases.size())), folder_nid(0));
  archive::ArchiveSource& source = archive.open().source;
  for (std::uint32_t i = 0; i <= cases.size(); ++i) {
    SCOPED_TRACE(i < cases.size() ? cases[i].name : "broken item");
    auto full = source.open_item_properties(item_nid(i));
    auto only = source.open_item_properties(item_nid(i), service::kListingRowIds);
    // Loading fewer properties must not change whether an item opens: both calls succeed or both
    // fail, and in a failure they give the same error.
    ASSERT_EQ(only.has_value(), full.has_value());
    if (!full) {
      EXPECT_EQ(only.error(), full.error());
      // Leaves before cases[i] is used, as the broken item has no entry there.
      continue;
    }
    const ListingRow row = service::read_listing_row(item_nid(i), *only);
    // Agreement between the two reads is not enough, since both could be wrong in the same way, so
    // the row is also held against the expected one below.
    EXPECT_EQ(row, service::read_listing_row(item_nid(i), *full));
    ListingRow expected = cases[i].expected;
    expected.nid = item_nid(i);
    EXPECT_EQ(row, expected);
  }
}

TEST(ListingRow, UnreadableItemRow) {
  const ListingRow row = service::unreadable_listing_row(item_nid(3));
  // Built from the id alone, with no date, size or sender. The extra parentheses keep the macro
  // from splitting its argument at the commas inside the braces.
  EXPECT_EQ(row, (ListingRow{.subject = "(this item could not be read)", .nid = item_nid(3), .kind = ItemKind::Other}));
}

}  // namespace
