// attachment_test.cpp - attachment objects read through the writer: every method with every
// kind of PR_ATTACH_DATA, damaged objects, the table row-count check, and streaming.
#include <gtest/gtest.h>

#include <variant>

#include "pst_writer/ltp/table_context_writer.hpp"
#include "test_archive.hpp"

namespace archive {
namespace {

using namespace archive::testing;
using pst_writer::Bytes;
using pst_writer::ltp::Placement;
using pst_writer::ltp::Property;
namespace tag = pst_writer::messaging::tag;
namespace data = pst_writer::messaging::attachment_data;
namespace method = pst_writer::messaging::attach_method;

// The cast keeps the low eight bits. The i * 7 part alone would repeat every 256 bytes, so i / 251
// is added to shift it slowly: byte 0 is 0, while byte 256 is 1792 + 1, which leaves 1. Blocks
// that are swapped, repeated or dropped therefore show up when a test compares the whole array.
Bytes counting_bytes(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

/// Reads the item holding `attachments` and returns its record.
MessageRecord read_with(std::vector<pm::AttachmentDraft> attachments, std::optional<TestArchive>& keep) {
  pm::MessageDraft draft;
  draft.attachments = std::move(attachments);
  // The archive ends up in the caller's `keep`, not in a local, because deferred attachment data
  // can only be streamed while the archive still exists. Tests that stream go on to use `keep`
  // after this returns.
  return read_one(draft, keep);
}

// Passing std::nullopt as the method leaves the method property out, and passing {} as the data
// leaves PR_ATTACH_DATA out. The tests below use both to get the "no method" and "no data" cases.
pm::AttachmentDraft with(std::optional<std::int32_t> m, pm::AttachmentData d) {
  pm::AttachmentDraft draft;
  draft.method = m;
  draft.data = std::move(d);
  return draft;
}

TEST(Attachment, FileDataInTheHeapIsCopiedAndInASubnodeIsDeferred) {
  // The two sizes choose the storage. 100 bytes fit into the heap and come back as InMemory; 20000
  // bytes do not, so they go to a subnode and come back as NodeData. The third attachment is empty
  // and is put in the heap explicitly.
  const Bytes small = counting_bytes(100);
  const Bytes large = counting_bytes(20000);  // three data blocks
  std::optional<TestArchive> keep;
  const MessageRecord record =
      read_with({pm::AttachmentDraft::file("small.bin", small), pm::AttachmentDraft::file("large.bin", large),
                 pm::AttachmentDraft::file("empty.bin", {}, Placement::Heap)},
                keep);
  // This must be an ASSERT: the element accesses below would be out of range if an attachment were
  // missing.
  ASSERT_EQ(record.attachments.size(), 3u);
  EXPECT_TRUE(record.warnings.empty());

  const auto* in_heap = std::get_if<content::File>(&record.attachments[0].content);
  ASSERT_NE(in_heap, nullptr);
  EXPECT_EQ(in_heap->size, 100u);
  ASSERT_TRUE(std::holds_alternative<InMemory>(in_heap->data));
  // The bytes are compared as well as the size, since the record holds its own copy of small data
  // and nobody reads it from the archive again.
  EXPECT_EQ(std::get<InMemory>(in_heap->data).bytes, small);

  const auto* deferred = std::get_if<content::File>(&record.attachments[1].content);
  ASSERT_NE(deferred, nullptr);
  EXPECT_EQ(deferred->size, 20000u);
  // For deferred data the record knows the size, 20000, but holds only a handle. The bytes are
  // fetched when the handle is given to stream_attachment.
  ASSERT_TRUE(std::holds_alternative<NodeData>(deferred->data));

  // Streaming hands the data over block by block, in order.
  ArchiveSource& source = *keep->open_source();
  Bytes streamed;
  std::size_t calls = 0;
  // The sink copies each span into `streamed` straight away and reports success through an empty
  // std::expected. Appending in call order means the comparison with `large` checks the block
  // order too.
  auto done = source.stream_attachment(deferred->data, [&](std::span<const std::uint8_t> block) {
    ++calls;
    streamed.insert(streamed.end(), block.begin(), block.end());
    return std::expected<void, std::string>{};
  });
  ASSERT_TRUE(done) << done.error();
  // One call for each data block, so the reader does not join the blocks first. A different block
  // size in the writer would change this number.
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(streamed, large);

  // In-memory bytes go in one call; the sink's first error ends the stream and is returned.
  calls = 0;
  // The same sink type serves both kinds of data, so a caller of stream_attachment need not ask
  // where the bytes are.
  done = source.stream_attachment(in_heap->data, [&](std::span<const std::uint8_t> block) {
    ++calls;
    EXPECT_EQ(block.size(), 100u);
    return std::expected<void, std::string>{};
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(calls, 1u);
  calls = 0;
  // The sink fails on its first call although two more blocks remain. A count of 1 shows that no
  // block is delivered after an error, and the sink's own text comes back unchanged.
  done = source.stream_attachment(deferred->data, [&](std::span<const std::uint8_t>) {
    ++calls;
    return std::expected<void, std::string>(std::unexpected("disk full"));
  });
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "disk full");
  EXPECT_EQ(calls, 1u);

  // Zero bytes are still a File of size 0, not Missing: the data property exists, it is just
  // empty.
  const auto* empty = std::get_if<content::File>(&record.attachments[2].content);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size, 0u);
}

// Neither the method nor the data type decides alone. Bytes are a file unless the method is
// storage, and an object is an OLE object even under the by-value method. Where the data lies,
// heap or subnode, changes only whether it is in memory.
TEST(Attachment, MethodAndDataTogetherChooseTheContent) {
  const Bytes bytes = counting_bytes(40);
  const Bytes big = counting_bytes(9000);
  struct Case {
    const char* what;
    pm::AttachmentDraft draft;
    // Only two values occur here: 0 is content::File and 2 is content::OleObject, as the std::get
    // calls below rely on. Reordering the alternatives of AttachmentContent means changing these
    // numbers.
    std::size_t variant;  // index in AttachmentContent
    bool in_memory;
    std::uint64_t size;
  };
  // 40 bytes stay in the heap and 9000 go to a subnode, but only for data::Binary. The last
  // storage case has 40 bytes as an object and is still deferred, because an object's data is
  // reached through a subnode whatever its size.
  const Case cases[] = {
      {"embedded-message method with bytes is a file", with(method::kEmbeddedMessage, data::Binary{bytes}), 0, true,
       40},
      {"storage method with bytes in the heap", with(method::kStorage, data::Binary{bytes}), 2, true, 40},
      {"storage method with deferred bytes", with(method::kStorage, data::Binary{big}), 2, false, 9000},
      {"by-value method with an object", with(method::kByValue, data::Storage{big}), 2, false, 9000},
      {"storage method with an object", with(method::kStorage, data::Storage{bytes}), 2, false, 40},
      {"no method with bytes", with(std::nullopt, data::Binary{bytes}), 0, true, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh archive for each case, so that an attachment of one case cannot turn up in the next.
    std::optional<TestArchive> keep;
    const MessageRecord record = read_with({c.draft}, keep);
    ASSERT_EQ(record.attachments.size(), 1u);
    const AttachmentContent& got = record.attachments[0].content;
    // Stops the test before the std::get calls, which would throw if the variant held another
    // alternative.
    ASSERT_EQ(got.index(), c.variant);
    const AttachmentData& where =
        c.variant == 0 ? std::get<content::File>(got).data : std::get<content::OleObject>(got).data;
    const std::uint64_t size =
        c.variant == 0 ? std::get<content::File>(got).size : std::get<content::OleObject>(got).size;
    EXPECT_EQ(std::holds_alternative<InMemory>(where), c.in_memory);
    EXPECT_EQ(size, c.size);
  }
}

// These attachments have no usable data, and the reader says why inside the content itself. The
// texts are compared in full, so rewording a reason in the reader means changing it here as well.
TEST(Attachment, ReferencesMissingAndUnreadableContentCarryExactTexts) {
  // Both paths are set, so the case shows which one wins; `short_only` then shows that the other
  // is used when it is the only one.
  pm::AttachmentDraft both = with(method::kByReference, {});
  both.long_pathname = "C:\\long\\report.docx";
  both.pathname = "C:\\REPORT~1.DOC";
  pm::AttachmentDraft short_only = with(method::kByReferenceOnly, {});
  short_only.pathname = "C:\\REPORT~1.DOC";
  // The data argument is left empty and PR_ATTACH_DATA is added through `extra`, so the property
  // occurs once, with an integer type that no attachment data should have.
  pm::AttachmentDraft int_data = with(method::kByValue, {});
  int_data.extra = {Property::int32(tag::PR_ATTACH_DATA, 7)};
  // The property refers to a subnode that is never written. This differs from having no property
  // at all, and the reader gives it a reason of its own that names the id.
  pm::AttachmentDraft missing_data = with(method::kByValue, {});
  missing_data.extra = {Property::reference(tag::PR_ATTACH_DATA, pff::ptype::kBinary, 0x1234F)};
  pm::AttachmentDraft broken;
  broken.broken_context = Bytes{1, 2, 3, 4, 5, 6, 7, 8};

  struct Case {
    const char* what;
    pm::AttachmentDraft draft;
    AttachmentContent expected;
  };
  // The by-reference methods give a Reference even when no path is stored; its path is then empty
  // and the content does not become Missing. The other methods without data do become Missing,
  // with the same text whether the method is absent, none or by value.
  const Case cases[] = {
      {"long path name preferred", both, content::Reference{"C:\\long\\report.docx"}},
      {"short path name", short_only, content::Reference{"C:\\REPORT~1.DOC"}},
      {"resolve method, no path", with(method::kByReferenceResolve, {}), content::Reference{std::nullopt}},
      {"web reference, no path", with(method::kByWebReference, {}), content::Reference{std::nullopt}},
      {"no method, no data", with(std::nullopt, {}), content::Missing{"no attachment data property"}},
      {"method none, no data", with(method::kNone, {}), content::Missing{"no attachment data property"}},
      {"by value, no data", with(method::kByValue, {}), content::Missing{"no attachment data property"}},
      {"object not among the subnodes", with(method::kByValue, data::DanglingObject{0x4321F}),
       content::Missing{"object subnode 0x4321F is not in the attachment's subnode tree"}},
      {"data subnode missing", missing_data, content::Missing{"attachment data subnode 0x1234F is missing"}},
      {"integer data", int_data, content::Unreadable{"unexpected attachment data type: Int(7)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<TestArchive> keep;
    const MessageRecord record = read_with({c.draft}, keep);
    ASSERT_EQ(record.attachments.size(), 1u);
    const AttachmentContent& got = record.attachments[0].content;
    // Once the indexes agree, the std::get calls on `c.expected` below cannot throw, since they
    // ask for the alternative that `got` is known to hold.
    ASSERT_EQ(got.index(), c.expected.index());
    if (const auto* ref = std::get_if<content::Reference>(&got)) {
      EXPECT_EQ(ref->path, std::get<content::Reference>(c.expected).path);
    } else if (const auto* missing = std::get_if<content::Missing>(&got)) {
      EXPECT_EQ(missing->reason, std::get<content::Missing>(c.expected).reason);
    } else {
      EXPECT_EQ(std::get<content::Unreadable>(got).reason, std::get<content::Unreadable>(c.expected).reason);
    }
    // The problem is reported once, in the attachment's content, and is not repeated among the
    // item's warnings.
    EXPECT_TRUE(record.warnings.empty());
  }
}

// A damaged object between two good ones must keep its place. If the reader dropped it, "c" would
// move to index 1 and the loss would not be visible in the list.
TEST(Attachment, UnopenableObjectIsListedAtItsPlaceWithoutAnItemWarning) {
  pm::AttachmentDraft broken;
  broken.broken_context = Bytes{1, 2, 3, 4, 5, 6, 7, 8};
  // Set so that the check for an absent long_filename below means something: the name is given to
  // the writer, yet nothing from the damaged context reaches the record.
  broken.long_filename = "never read";
  std::optional<TestArchive> keep;
  const MessageRecord record =
      read_with({pm::AttachmentDraft::file("a", {1}), broken, pm::AttachmentDraft::file("c", {3})}, keep);
  ASSERT_EQ(record.attachments.size(), 3u);
  const Attachment& middle = record.attachments[1];
  EXPECT_EQ(middle.index, 1u);
  EXPECT_EQ(middle.method.kind, AttachMethod::Kind::Absent);
  EXPECT_EQ(middle.long_filename, std::nullopt);
  const auto* unreadable = std::get_if<content::Unreadable>(&middle.content);
  ASSERT_NE(unreadable, nullptr);
  // The nid names the second object. The low five bits hold the node type and the rest the number,
  // so 0x45 is 2 * 0x20 + 5, between 0x25 and 0x65.
  EXPECT_TRUE(unreadable->reason.starts_with("attachment object 0x45: ")) << unreadable->reason;
  // Some detail must follow the prefix, but its wording belongs to the lower layer and is not
  // fixed here.
  EXPECT_GT(unreadable->reason.size(), std::string("attachment object 0x45: ").size());
  EXPECT_TRUE(record.warnings.empty());
  EXPECT_EQ(record.attachments[2].long_filename, "c");
}

TEST(Attachment, MethodValuesMapToTheirKinds) {
  using K = AttachMethod::Kind;
  // Values 0 to 7 each have a kind. 9 and -1 both become Other, so a negative value is handled
  // like an unknown positive one, and a property that is not there is Absent, which is distinct
  // from a stored 0.
  const std::pair<std::optional<std::int32_t>, K> cases[] = {
      {0, K::MethodNone},        {1, K::ByValue},         {2, K::ByReference}, {3, K::ByReferenceResolve},
      {4, K::ByReferenceOnly},   {5, K::EmbeddedMessage}, {6, K::Storage},     {7, K::ByWebReference},
      {std::nullopt, K::Absent}, {9, K::Other},           {-1, K::Other},
  };
  std::vector<pm::AttachmentDraft> drafts;
  // All the drafts go into one item with the same one-byte data, so the method is the only thing
  // that differs between the attachments.
  for (const auto& c : cases) drafts.push_back(with(c.first, data::Binary{{1}}));
  std::optional<TestArchive> keep;
  const MessageRecord record = read_with(drafts, keep);
  ASSERT_EQ(record.attachments.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(record.attachments[i].method.kind, cases[i].second);
    // For Other the kind alone would lose information, so the raw number must survive in `value`.
    // The dereference of the optional is valid because the rows marked Other have a number.
    if (cases[i].second == K::Other) {
      EXPECT_EQ(record.attachments[i].method.value, *cases[i].first);
    }
  }
}

// Four attachments differ in which names they have. The first checks that each property reaches
// its own field; the others go with display_name(), which picks one name to show.
TEST(Attachment, DescriptiveFieldsAndTheChosenName) {
  pm::AttachmentDraft full = pm::AttachmentDraft::file("Long name.txt", {1, 2});
  full.filename = "LONGNA~1.TXT";
  full.display_name = "Shown";
  full.extension = ".txt";
  full.mime_tag = "text/plain";
  full.content_id = "part1@example";
  full.content_location = "http://example.com/a.txt";
  full.flags = 4;
  full.rendering_position = -1;
  // Deliberately not the two bytes of real data, to show that the declared size is passed on and
  // not computed.
  full.size = 999;
  full.hidden = true;
  pm::AttachmentDraft display_only = with(method::kByValue, data::Binary{{1}});
  display_only.display_name = "Shown";
  display_only.filename = "SHORT.TXT";
  pm::AttachmentDraft short_only = with(method::kByValue, data::Binary{{1}});
  short_only.filename = "SHORT.TXT";
  pm::AttachmentDraft nameless = with(method::kByValue, data::Binary{{1}});
  nameless.long_filename = "";

  std::optional<TestArchive> keep;
  const MessageRecord record = read_with({full, display_only, short_only, nameless}, keep);
  ASSERT_EQ(record.attachments.size(), 4u);
  const Attachment& a = record.attachments[0];
  EXPECT_EQ(a.long_filename, "Long name.txt");
  EXPECT_EQ(a.filename, "LONGNA~1.TXT");
  EXPECT_EQ(a.display_name_property, "Shown");
  EXPECT_EQ(a.extension, ".txt");
  EXPECT_EQ(a.mime_tag, "text/plain");
  EXPECT_EQ(a.content_id, "part1@example");
  EXPECT_EQ(a.content_location, "http://example.com/a.txt");
  EXPECT_EQ(a.flags, 4);
  EXPECT_EQ(a.rendering_position, -1);
  EXPECT_EQ(a.size, 999);  // as declared, not the data's size
  EXPECT_EQ(a.hidden, true);
  // The order of preference is long file name, then the display name property, then the short file
  // name. Here all three are present; the next attachment lacks the first and the one after it has
  // only the last.
  EXPECT_EQ(a.display_name(), "Long name.txt");
  EXPECT_EQ(record.attachments[1].display_name(), "Shown");
  EXPECT_EQ(record.attachments[2].display_name(), "SHORT.TXT");
  EXPECT_EQ(record.attachments[3].display_name(), std::nullopt);
  EXPECT_EQ(record.attachments[3].long_filename, std::nullopt);
}

TEST(Attachment, TableRowCountIsComparedWithTheObjects) {
  struct Case {
    const char* what;
    // Whether an attachment table is written at all. Without one there is nothing to compare, so
    // no warning is expected.
    bool table;
    // With std::nullopt the writer makes as many rows as there are attachments; a number forces a
    // count that may disagree with the objects.
    std::optional<std::size_t> rows;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"two rows beside three objects",
       true,
       2,
       {"attachment table lists 2 attachments but 3 attachment objects exist"}},
      {"four rows beside three objects",
       true,
       4,
       {"attachment table lists 4 attachments but 3 attachment objects exist"}},
      {"matching rows", true, std::nullopt, {}},
      {"no table", false, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pm::MessageDraft draft;
    draft.attachments = {pm::AttachmentDraft::file("a", {1}), pm::AttachmentDraft::file("b", {2}),
                         pm::AttachmentDraft::file("c", {3})};
    draft.attachment_table = c.table;
    draft.attachment_table_rows = c.rows;
    std::optional<TestArchive> keep;
    const MessageRecord record = read_one(draft, keep);
    // The whole list is compared, so a second, unexpected warning fails the test as well. A
    // mismatch is reported in both directions, with 2 rows and with 4.
    EXPECT_EQ(record.warnings, c.warnings);
    ASSERT_EQ(record.attachments.size(), 3u);  // the objects are read all the same
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(record.attachments[i].index, i);
      // The three files are named "a", "b" and "c", so 'a' + i is the name expected at position i.
      EXPECT_EQ(record.attachments[i].long_filename, std::string(1, static_cast<char>('a' + i)));
    }
  }
}

TEST(Attachment, ObjectsComeInAscendingNidOrderWhateverTheSubnodeOrder) {
  // Attachment objects laid down by hand with nids out of order: 0xA5, then 0x25, then 0x65.
  std::optional<TestArchive> keep;
  keep.emplace();
  auto& builder = keep->builder();
  pm::MessageDraft draft;
  // `names` and `nids` run in parallel, and each name says where its object must end up: 0x25 is
  // the lowest nid, so it is "first".
  const char* names[] = {"third", "first", "second"};
  const std::uint32_t nids[] = {0xA5, 0x25, 0x65};
  for (int i = 0; i < 3; ++i) {
    // The object's blocks are written first, because the subnode entry below needs their block
    // ids. The nid is chosen by the test and not by the writer.
    const pm::WrittenObject object = pm::write_attachment_object(builder, pm::AttachmentDraft::file(names[i], {1}));
    draft.extra_attachment_objects.push_back({nids[i], object.bid_data, object.bid_sub});
  }
  keep->add_item(kFirstItem, draft);
  auto record = keep->open().read_item(kFirstItem);
  ASSERT_TRUE(record) << record.error();
  ASSERT_EQ(record->attachments.size(), 3u);
  EXPECT_EQ(record->attachments[0].long_filename, "first");
  EXPECT_EQ(record->attachments[1].long_filename, "second");
  EXPECT_EQ(record->attachments[2].long_filename, "third");
  // The index is the position after sorting. This object was laid down first, with nid 0xA5, and
  // still gets index 2.
  EXPECT_EQ(record->attachments[2].index, 2u);
}

TEST(Attachment, DamagedAttachmentTableAndSubnodeTreeBecomeWarnings) {
  pm::MessageDraft draft;
  draft.attachments = {pm::AttachmentDraft::file("a", {1})};
  // Turns the regular table off, so that the damaged one added below is the only subnode with
  // kAttachmentTableNid.
  draft.attachment_table = false;
  // An attachment table whose data is not a heap.
  std::optional<TestArchive> keep;
  keep.emplace();
  draft.extra_subnodes = {{pm::kAttachmentTableNid, keep->builder().add_data(Bytes(16, 0xEE)), 0}};
  keep->add_item(kFirstItem, draft);
  auto record = keep->open().read_item(kFirstItem);
  ASSERT_TRUE(record) << record.error();
  ASSERT_EQ(record->warnings.size(), 1u);
  // Only the prefix is fixed; the detail after it comes from the heap reader.
  EXPECT_TRUE(record->warnings[0].starts_with("attachment table unreadable: ")) << record->warnings[0];
  // The attachment is found through its own subnode, so a table that cannot be read costs a
  // warning and not the attachment.
  EXPECT_EQ(record->attachments.size(), 1u);
}

TEST(Attachment, OfSeveralAttachmentTablesTheLowestNidIsCompared) {
  // Builds a table in which only the number of rows matters. The rows have distinct ids from 0 up
  // and no other values.
  const auto table_of = [](pw::ArchiveBuilder& builder, std::size_t rows) {
    pw::ltp::TableContextWriter table(pw::ltp::TcLayout::automatic(
        {{tag::PR_ATTACH_METHOD, pff::ptype::kInteger32}, {pw::ltp::kRowIdColumn, pff::ptype::kInteger32}}));
    for (std::uint32_t r = 0; r < rows; ++r) table.add_row({.row_id = r});
    pw::ltp::SubnodeIds ids(100);
    return table.write(builder, ids);
  };
  struct Case {
    std::size_t low_rows;
    std::size_t high_rows;
    std::vector<std::string> warnings;
  };
  // One attachment exists in both cases. With 1 row in the lower table and 5 in the higher there
  // is no warning, so the higher one is ignored; with the counts exchanged the warning names 5,
  // the count of the lower table.
  const Case cases[] = {
      {1, 5, {}},
      {5, 1, {"attachment table lists 5 attachments but 1 attachment objects exist"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low_rows);
    std::optional<TestArchive> keep;
    keep.emplace();
    auto& builder = keep->builder();
    pm::MessageDraft draft;
    draft.attachments = {pm::AttachmentDraft::file("a", {1})};
    draft.attachment_table = false;
    // 0x691 is also of the attachment-table type (0x11); 0x671 is the lower id.
    draft.extra_subnodes = {pw::ltp::context_subnode(builder, 0x691, table_of(builder, c.high_rows)),
                            pw::ltp::context_subnode(builder, 0x671, table_of(builder, c.low_rows))};
    keep->add_item(kFirstItem, draft);
    auto record = keep->open().read_item(kFirstItem);
    ASSERT_TRUE(record) << record.error();
    EXPECT_EQ(record->warnings, c.warnings);
  }
}

}  // namespace
}  // namespace archive
