// archive_source_test.cpp - opening archives built by the writer: the folder table, item order
// and folder paths, the IPM subtree root, contents tables, and calls on nids that are not items.
#include <gtest/gtest.h>

#include <variant>

#include "test_archive.hpp"

namespace archive {
namespace {

using namespace archive::testing;
using pst_writer::Bytes;
using pst_writer::ltp::Property;
namespace tag = pst_writer::messaging::tag;
constexpr std::uint32_t kRoot = pst_writer::well_known_nid::kRootFolder;
using Path = std::vector<std::string>;

// Nids, names and the order of adding disagree on purpose, so only sorting by path first and nid
// second gives the expected list.
TEST(ArchiveSource, ItemsAreOrderedByFolderPathThenNid) {
  TestArchive archive;
  const std::uint32_t zeta = pw::make_nid(0x02, 0x410);  // low nid, late name
  const std::uint32_t alpha = pw::make_nid(0x02, 0x420);
  const std::uint32_t alpha_sub = pw::make_nid(0x02, 0x430);
  pm::write_folder(archive.builder(), {.nid = zeta, .parent = kTopFolder, .display_name = "Zeta"});
  pm::write_folder(archive.builder(), {.nid = alpha, .parent = kTopFolder, .display_name = "Alpha"});
  pm::write_folder(archive.builder(), {.nid = alpha_sub, .parent = alpha, .display_name = "Sub"});
  // The item with the lowest nid goes into the folder that sorts last.
  archive.add_item(item_nid(0), {}, zeta);
  archive.add_item(item_nid(5), {}, alpha_sub);
  archive.add_item(item_nid(3), {}, alpha);
  archive.add_item(item_nid(1), {}, alpha);
  archive.add_item(item_nid(4), {}, 0x7777);  // parent is no folder
  archive.add_item(item_nid(2), {}, kRoot);   // the root's own path is empty
  ArchiveSource& source = archive.open();

  // The empty path of the root comes first. The placeholder for items without a folder follows,
  // because "(" sorts before "T", then Alpha with its items 1 and 3, then its subfolder, then
  // Zeta.
  EXPECT_EQ(source.item_ids(),
            (std::vector<std::uint32_t>{item_nid(2), item_nid(4), item_nid(1), item_nid(3), item_nid(5), item_nid(0)}));
  EXPECT_EQ(source.folder_item_ids(alpha), (std::vector<std::uint32_t>{item_nid(1), item_nid(3)}));
  // The list is keyed by the parent nid stored with the item, so it can be asked for even though
  // 0x7777 is no folder.
  EXPECT_EQ(source.folder_item_ids(0x7777), (std::vector<std::uint32_t>{item_nid(4)}));
  EXPECT_TRUE(source.folder_item_ids(kInbox).empty());
  EXPECT_EQ(source.item_folder_path(item_nid(5)), (Path{"Top of Personal Folders", "Alpha", "Sub"}));
  EXPECT_EQ(source.item_folder_path(item_nid(4)), (Path{"(items without a folder)"}));
  EXPECT_EQ(source.item_folder_path(item_nid(2)), Path{});
  // An item in the root has the same empty path, so the path cannot tell whether a nid is an item;
  // item_folder can, because it returns nullopt for a non-item.
  EXPECT_EQ(source.item_folder_path(kInbox), Path{});  // not an item
  EXPECT_EQ(source.item_folder(item_nid(4)), 0x7777u);
  EXPECT_EQ(source.item_folder(kInbox), std::nullopt);
  const auto counts = source.item_counts();
  EXPECT_EQ(counts.at(alpha), 2u);
  EXPECT_EQ(counts.at(0x7777), 1u);
  // A folder without items has no entry at all, not a zero, so at() would throw for it.
  EXPECT_FALSE(counts.contains(kInbox));

  auto unfiled = source.read_item(item_nid(4));
  ASSERT_TRUE(unfiled) << unfiled.error();
  EXPECT_EQ(unfiled->folder_path, (Path{"(items without a folder)"}));
}

// Folders whose paths are equal are one place in the order: their items mix by nid, and so do
// those of a folder under the root named as the place of items without a folder.
TEST(ArchiveSource, ItemsOfFoldersWithEqualPathsMixByNid) {
  TestArchive archive;
  const std::uint32_t twin_a = pw::make_nid(0x02, 0x410);
  const std::uint32_t twin_b = pw::make_nid(0x02, 0x420);
  // A folder directly under the root with this name has a path of one part, equal to the
  // placeholder path that the orphaned item 6 receives.
  const std::uint32_t like_unfiled = pw::make_nid(0x02, 0x430);
  pm::write_folder(archive.builder(), {.nid = twin_a, .parent = kTopFolder, .display_name = "Twin"});
  pm::write_folder(archive.builder(), {.nid = twin_b, .parent = kTopFolder, .display_name = "Twin"});
  pm::write_folder(archive.builder(),
                   {.nid = like_unfiled, .parent = kRoot, .display_name = "(items without a folder)"});
  archive.add_item(item_nid(4), {}, twin_a);
  archive.add_item(item_nid(1), {}, twin_b);
  archive.add_item(item_nid(3), {}, twin_b);
  archive.add_item(item_nid(2), {}, twin_a);
  archive.add_item(item_nid(6), {}, 0x7777);  // parent is no folder
  archive.add_item(item_nid(5), {}, like_unfiled);
  archive.add_item(item_nid(7), {}, like_unfiled);
  ArchiveSource& source = archive.open();

  // Item 6 lands between 5 and 7, although its parent differs from theirs. In the same way the two
  // Twin folders interleave as 1, 2, 3, 4 instead of forming two blocks.
  EXPECT_EQ(source.item_ids(), (std::vector<std::uint32_t>{item_nid(5), item_nid(6), item_nid(7), item_nid(1),
                                                           item_nid(2), item_nid(3), item_nid(4)}));
}

TEST(ArchiveSource, FolderEntriesCarryNameClassCountAndPath) {
  TestArchive archive;
  const std::uint32_t empty_class = pw::make_nid(0x02, 0x440);
  const std::uint32_t nameless = pw::make_nid(0x02, 0x450);
  const std::uint32_t broken = pw::make_nid(0x02, 0x46A);
  const std::uint32_t below_broken = pw::make_nid(0x02, 0x470);
  pm::write_folder(
      archive.builder(),
      {.nid = empty_class, .parent = kTopFolder, .display_name = "Plain", .container_class = "", .content_count = 0});
  pm::write_folder(archive.builder(), {.nid = nameless, .parent = kTopFolder, .display_name = ""});
  // Thirty bytes of 0xAB stand where the folder's properties should be, so its name, class and
  // count cannot be read.
  pm::write_folder(archive.builder(), {.nid = broken, .parent = kTopFolder, .broken_context = Bytes(30, 0xAB)});
  pm::write_folder(archive.builder(), {.nid = below_broken, .parent = broken, .display_name = "Child"});
  ArchiveSource& source = archive.open();

  const FolderEntry* inbox = source.folder(kInbox);
  ASSERT_NE(inbox, nullptr);
  EXPECT_EQ(inbox->display_name, "Inbox");
  EXPECT_EQ(inbox->container_class, "IPF.Note");
  // No item was added in this test, so the 1 is the figure stored in the folder's properties and
  // not a count of its items.
  EXPECT_EQ(inbox->content_count, 1);
  EXPECT_EQ(inbox->parent_nid, kTopFolder);
  EXPECT_EQ(inbox->path, (Path{"Top of Personal Folders", "Inbox"}));
  EXPECT_FALSE(inbox->unreadable);

  const FolderEntry* plain = source.folder(empty_class);
  ASSERT_NE(plain, nullptr);
  // An empty class is reported as absent, whereas the stored count of 0 stays a real value.
  EXPECT_EQ(plain->container_class, std::nullopt);
  EXPECT_EQ(plain->content_count, 0);

  const FolderEntry* unnamed = source.folder(nameless);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->display_name, "");
  // The placeholder appears only in the path, and display_name stays empty. The number is the
  // folder's nid: 0x450 shifted left by 5, plus type 2, gives 0x8A02.
  EXPECT_EQ(unnamed->path, (Path{"Top of Personal Folders", "(unnamed 0x8A02)"}));

  const FolderEntry* damaged = source.folder(broken);
  ASSERT_NE(damaged, nullptr);
  ASSERT_TRUE(damaged->unreadable);
  EXPECT_FALSE(damaged->unreadable->empty());
  EXPECT_EQ(damaged->display_name, "");
  EXPECT_EQ(damaged->container_class, std::nullopt);
  EXPECT_EQ(damaged->content_count, std::nullopt);
  // The child keeps its place because the parent link does not depend on the damaged properties;
  // the broken folder only lends its placeholder to the path.
  EXPECT_EQ(source.folder(below_broken)->path, (Path{"Top of Personal Folders", "(unnamed 0x8D42)", "Child"}));

  const FolderEntry* root = source.folder(kRoot);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->path.empty());
  EXPECT_EQ(source.folder(item_nid(0)), nullptr);
  // Three folders come from the fixture and four from this test; the unreadable one counts too.
  EXPECT_EQ(source.info().folder_count, 7u);
}

TEST(ArchiveSource, IpmSubtreeRootNeedsAStoreAWholeEntryIdAndAFolder) {
  struct Case {
    const char* what;
    bool store;
    pm::StoreDraft draft;
    std::optional<std::uint32_t> expected;
  };
  Bytes short_id = pm::folder_entry_id(kTopFolder);
  // The first byte is removed, not the last, so the final four still name the folder and only the
  // length disqualifies the id.
  short_id.erase(short_id.begin());  // 23 bytes
  Bytes long_id = pm::folder_entry_id(0);
  long_id.insert(long_id.begin(), 4, 0);  // 28 bytes: the last four still name the folder
  // The nid belongs in the last four bytes, which start at offset 24 after the insertion. The id
  // was built for nid 0, so the folder number can only come from this write.
  pst_writer::put_le(std::span<std::uint8_t>(long_id), 24, kTopFolder);
  const Case cases[] = {
      {"24-byte entry id", true, {.ipm_subtree = kTopFolder}, kTopFolder},
      {"longer entry id", true, {.ipm_subtree_entry_id = long_id}, kTopFolder},
      {"23-byte entry id", true, {.ipm_subtree_entry_id = short_id}, std::nullopt},
      {"entry id naming no folder", true, {.ipm_subtree = item_nid(0)}, std::nullopt},
      {"no entry id", true, {}, std::nullopt},
      {"no store", false, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is asked not to write its usual store and folders, because the cases differ in
    // exactly those.
    TestArchive archive(false);
    if (c.store) pm::write_message_store(archive.builder(), c.draft);
    // The root folder is its own parent, so any walk up the tree has to stop there.
    pm::write_folder(archive.builder(), {.nid = kRoot, .parent = kRoot});
    pm::write_folder(archive.builder(), {.nid = kTopFolder, .parent = kRoot, .display_name = "Top"});
    archive.add_item(item_nid(0), {}, kTopFolder);
    ArchiveSource& source = archive.open();
    EXPECT_EQ(source.ipm_subtree_root(), c.expected);
    // Separates the two causes of a missing root: a store without a usable entry id, and no store
    // at all.
    EXPECT_EQ(source.has_message_store(), c.store);
  }
}

TEST(ArchiveSource, CallsOnNidsThatAreNotItems) {
  TestArchive archive;
  archive.add_item(kFirstItem, {.subject = "only"});
  ArchiveSource& source = archive.open();
  struct Case {
    std::uint32_t nid;
    const char* text;
  };
  // A store node, a folder and a nid found nowhere get the same wording. The number is printed in
  // upper-case hex without leading zeros.
  const Case cases[] = {{0x21, "item 0x21 is not in this archive"},
                        {kInbox, "item 0x8042 is not in this archive"},
                        {0xABCDEF04, "item 0xABCDEF04 is not in this archive"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto record = source.read_item(c.nid);
    ASSERT_FALSE(record);
    EXPECT_EQ(record.error(), ReadError::not_present(c.text));
    // Both ways of reading an item must refuse with the same error, so callers can treat them
    // alike.
    auto properties = source.open_item_properties(c.nid);
    ASSERT_FALSE(properties);
    EXPECT_EQ(properties.error(), ReadError::not_present(c.text));
  }
  EXPECT_FALSE(source.open_contents_table(item_nid(7)).has_value());
}

TEST(ArchiveSource, ContentsTablesAreFoundByTheFolderKey) {
  TestArchive archive(false);
  pm::write_message_store(archive.builder(), {.ipm_subtree = kTopFolder});
  pm::write_folder(archive.builder(), {.nid = kRoot, .parent = kRoot});
  pm::write_folder(archive.builder(), {.nid = kTopFolder,
                                       .parent = kRoot,
                                       .display_name = "Top",
                                       .contents = {{item_nid(0), "first"}, {item_nid(1), "second"}}});
  // The folder itself is valid but is written without tables, which has to show as an empty outer
  // value and not as a failed open.
  pm::write_folder(archive.builder(),
                   {.nid = kInbox, .parent = kTopFolder, .display_name = "No tables", .tables = false});
  archive.add_item(item_nid(0), {.subject = "first"}, kTopFolder);
  ArchiveSource& source = archive.open();
  auto table = source.open_contents_table(kTopFolder);
  ASSERT_TRUE(table);
  ASSERT_TRUE(*table) << table->error();
  // The table has two rows although only the first item exists as a node: rows are read as stored
  // and not matched against the items.
  EXPECT_EQ((*table)->row_count(), 2u);
  EXPECT_FALSE(source.open_contents_table(kInbox).has_value());
}

// Opening the properties alone must not load a large value: the body reports a size but no text,
// while the short subject is there at once. Reading the whole item then fetches all 10000
// characters.
TEST(ArchiveSource, ItemPropertiesLeaveBodiesDeferred) {
  TestArchive archive;
  archive.add_item(kFirstItem, {.subject = "big", .body = std::string(10000, 'x')});
  ArchiveSource& source = archive.open();
  auto properties = source.open_item_properties(kFirstItem);
  ASSERT_TRUE(properties) << properties.error();
  EXPECT_GE(properties->deferred_size(tag::PR_BODY), 10000u);
  EXPECT_FALSE(properties->text(tag::PR_BODY).has_value());
  EXPECT_EQ(properties->text(tag::PR_SUBJECT), "big");
  EXPECT_FALSE(properties->deferred_size(tag::PR_SUBJECT).has_value());
  auto record = source.read_item(kFirstItem);
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ(record->bodies.body->size(), 10000u);
}

TEST(ArchiveSource, DamagedItemFailsOnlyItsOwnRead) {
  TestArchive archive;
  archive.add_item(item_nid(0), {.subject = "sound"});
  // The node is in order and its block exists, but the 64 bytes in it are no property data; the
  // next node points at a block that is absent. The two damages fail at different stages of a
  // read.
  archive.builder().add_node(
      {.nid = item_nid(1), .bid_data = archive.builder().add_data(Bytes(64, 0x33)), .nid_parent = kInbox});
  archive.builder().add_node({.nid = item_nid(2), .bid_data = 0x7FFFF0, .nid_parent = kInbox});  // no such block
  ArchiveSource& source = archive.open();
  // The list includes the damaged items, so opening the archive does not depend on their contents.
  EXPECT_EQ(source.item_ids().size(), 3u);
  EXPECT_TRUE(source.read_item(item_nid(0)));
  for (const std::uint32_t nid : {item_nid(1), item_nid(2)}) {
    auto record = source.read_item(nid);
    ASSERT_FALSE(record);
    EXPECT_FALSE(record.error().text.empty());
  }
  // Read again after the failures, to show that they leave nothing behind in the source that
  // spoils later reads.
  EXPECT_EQ(source.read_item(item_nid(0))->subject, "sound");
}

TEST(ArchiveSource, InfoSummarisesTheFile) {
  struct Case {
    std::uint8_t crypt;
    const char* text;
  };
  const Case cases[] = {{0, "None"}, {1, "Permute"}, {2, "Cyclic"}, {7, "Unknown(7)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Only the encoding byte changes between cases. The value 7 stands for any unknown method and
    // has to be shown with its number.
    TestArchive archive(true, {.crypt_byte = c.crypt});
    archive.add_item(item_nid(0), {.subject = "readable"});
    // A message with nid type 0x08 is an associated one, so it goes into associated_count and
    // leaves item_count at 1.
    pm::write_message(archive.builder(), {.nid = pw::make_nid(0x08, 0x2001), .nid_parent = kInbox}, {});
    ArchiveSource& source = archive.open();
    const SourceInfo info = source.info();
    EXPECT_EQ(info.crypt, c.text);
    EXPECT_EQ(info.format_label, "Unicode");
    EXPECT_EQ(info.version, 23);
    EXPECT_FALSE(info.is_ost);
    // This holds for the unknown encoding as well, so folders are counted without decoding their
    // properties.
    EXPECT_EQ(info.folder_count, 3u);
    EXPECT_EQ(info.item_count, 1u);
    EXPECT_EQ(info.associated_count, 1u);
    EXPECT_EQ(info.file_size, std::filesystem::file_size(source.path()));
    auto record = source.read_item(item_nid(0));
    if (c.crypt == 7) {  // blocks cannot be decoded: every read fails, the open does not
      ASSERT_FALSE(record);
      // Only the end of the message is compared, so the text before it may vary.
      EXPECT_TRUE(record.error().text.ends_with("uses unknown encoding method 0x07")) << record.error();
      // The folder is still listed and carries the reason why it could not be read, instead of
      // vanishing from the archive.
      EXPECT_TRUE(source.folder(kInbox)->unreadable);
    } else {
      ASSERT_TRUE(record) << record.error();
      EXPECT_EQ(record->subject, "readable");
    }
  }
}

}  // namespace
}  // namespace archive
