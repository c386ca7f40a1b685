// folder_tree_archive_test.cpp - the tree of archives on disk: ones the test writer builds,
// with a top of hierarchy, damaged folders and items, and the real samples.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "archive/source/archive_source.hpp"
#include "fixtures.hpp"
#include "folders/folder_tree.hpp"
#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/messaging/folder_writer.hpp"
#include "pst_writer/messaging/message_writer.hpp"
#include "pst_writer/temp_file.hpp"
#include "tree_outline.hpp"

namespace service {
namespace {

namespace pw = pst_writer;
namespace pm = pst_writer::messaging;
using service::testing::expect_whole_tree;
using service::testing::make_test_id;
using service::testing::outline;
using Path = std::vector<std::string>;

// Writes small archives to temporary files, opens them through the real source and checks the
// folder tree built from them. The same set of folders is used with and without a message store,
// which moves the top of the tree between the folder the store names and the root folder. A last
// test runs over sample files, where the contents aren't known in advance, so it checks only
// properties that hold for whatever they contain.
constexpr std::uint32_t kRoot = pw::well_known_nid::kRootFolder;
// The outlines below print these ids in decimal. The index sits above the five type bits, so index
// 0x401 with type 0x02 gives 0x8022, shown as 32802, and each next index adds 32.
constexpr std::uint32_t kTop = pw::make_nid(0x02, 0x401);
constexpr std::uint32_t kInbox = pw::make_nid(0x02, 0x402);
constexpr std::uint32_t kContacts = pw::make_nid(0x02, 0x403);
constexpr std::uint32_t kBroken = pw::make_nid(0x02, 0x404);
constexpr std::uint32_t kSearchRoot = pw::make_nid(0x02, 0x405);
constexpr std::uint32_t kLost = pw::make_nid(0x02, 0x406);

/// Writes the archive and opens it; the file lives as long as the value.
struct OpenedArchive {
  // Either failure throws, so a test never goes on with an empty source. The file has to be in its
  // member before the open, which uses its path.
  explicit OpenedArchive(const pw::ArchiveBuilder& builder) {
    auto written = builder.build().write_temp_file();
    if (!written) throw std::runtime_error(written.error());
    file.emplace(std::move(*written));
    auto opened = archive::ArchiveSource::open(file->path());
    if (!opened) throw std::runtime_error(opened.error().to_string());
    source.emplace(std::move(*opened));
  }
  // Members are destroyed in reverse order, so the source goes before the file it was opened from.
  // Keep the file declared first.
  std::optional<pw::TempFile> file;
  std::optional<archive::ArchiveSource> source;
};

// The index must differ for each item, since it is the only part of the node id that varies. The
// folder is not checked, which lets a caller name a parent that doesn't exist.
void add_item(pw::ArchiveBuilder& builder, std::uint32_t index, std::uint32_t folder) {
  pm::write_message(builder, {.nid = pw::make_nid(0x04, 0x1000 + index), .nid_parent = folder},
                    {.subject = "item " + std::to_string(index)});
}

/// The store names a top of hierarchy below the root folder, which is its own parent.
pw::ArchiveBuilder typical_archive(bool with_store) {
  pw::ArchiveBuilder builder;
  // Without this the opened source reports no top of hierarchy, and the root folder takes that
  // role.
  if (with_store) pm::write_message_store(builder, {.ipm_subtree = kTop});
  // No display name is given, so this folder appears in the outlines as "(unnamed folder)#290".
  pm::write_folder(builder, {.nid = kRoot, .parent = kRoot});
  pm::write_folder(builder, {.nid = kTop, .parent = kRoot, .display_name = "Top of Personal Folders"});
  pm::write_folder(builder, {.nid = kSearchRoot, .parent = kRoot, .display_name = "Search Root"});
  // The stored content count is wrong on purpose: the items decide.
  pm::write_folder(
      builder,
      {.nid = kInbox, .parent = kTop, .display_name = "Inbox", .container_class = "IPF.Note", .content_count = 99});
  pm::write_folder(builder,
                   {.nid = kContacts, .parent = kTop, .display_name = "Contacts", .container_class = " ipf.contact "});
  // The folder stays in the hierarchy under its parent, but its properties can't be read, so it
  // has neither a name nor a class.
  pm::write_folder(builder, {.nid = kBroken, .parent = kTop, .broken_context = pw::Bytes(30, 0xAB)});
  // No folder 0x7FE2 is written, so this one can't be reached from the root and must become a
  // branch of its own.
  pm::write_folder(builder, {.nid = kLost, .parent = 0x7FE2, .display_name = "Lost and found"});
  add_item(builder, 1, kInbox);
  add_item(builder, 2, kInbox);
  add_item(builder, 3, kBroken);
  add_item(builder, 4, 0x9999);  // parent is no folder
  return builder;
}

TEST(FolderTreeArchive, TopOfHierarchyFirstThenTheRest) {
  OpenedArchive opened(typical_archive(true));
  archive::ArchiveSource& source = *opened.source;
  ASSERT_EQ(source.ipm_subtree_root(), kTop);
  // Makes sure the damage took effect; otherwise the checks on the broken folder would prove
  // nothing.
  ASSERT_TRUE(source.folder(kBroken)->unreadable);
  const FolderTree tree = build_folder_tree(source, make_test_id);
  expect_whole_tree(tree, source.folders());
  // The children of the top become the first top-level nodes. The top itself then appears below
  // the root folder as a leaf, because its children are already placed and each folder gets one
  // node.
  EXPECT_EQ(outline(tree.nodes),
            "(unnamed folder)#32898, Contacts#32866, Inbox#32834, "
            "(unnamed folder)#290{Search Root#32930, Top of Personal Folders#32802}, Lost and found#32962");
  const FolderInfo& broken = tree.folder_index.at(kBroken);
  EXPECT_EQ(broken.kind, FolderKind::Mail);
  // Item 3 still counts for its unreadable folder.
  EXPECT_EQ(broken.item_count, 1u);
  EXPECT_EQ(tree.folder_index.at(kContacts).kind, FolderKind::Contacts);
  EXPECT_EQ(tree.folder_index.at(kInbox).item_count, 2u);
  EXPECT_EQ(tree.folder_index.at(kInbox).path, Path{"Inbox"});
  EXPECT_EQ(tree.folder_index.at(kTop).path, (Path{"(unnamed folder)", "Top of Personal Folders"}));
  EXPECT_EQ(tree.folder_index.at(kTop).item_count, 0u);
  // The unreadable folder has items and comes first, but an inbox with items wins.
  EXPECT_EQ(tree.initial_folder, kInbox);
  EXPECT_EQ(tree.nodes[2].id, make_test_id(kInbox));
}

TEST(FolderTreeArchive, WithoutAStoreTheRootFolderIsTheTop) {
  OpenedArchive opened(typical_archive(false));
  archive::ArchiveSource& source = *opened.source;
  ASSERT_EQ(source.ipm_subtree_root(), std::nullopt);
  const FolderTree tree = build_folder_tree(source, make_test_id);
  expect_whole_tree(tree, source.folders());
  // With the root folder as the top, its children lead and "Top of Personal Folders" keeps its
  // own. The root folder follows as a leaf, and the orphan comes last.
  EXPECT_EQ(outline(tree.nodes),
            "Search Root#32930, Top of Personal Folders#32802{(unnamed folder)#32898, Contacts#32866, Inbox#32834}, "
            "(unnamed folder)#290, Lost and found#32962");
  EXPECT_EQ(tree.folder_index.at(kInbox).path, (Path{"Top of Personal Folders", "Inbox"}));
  EXPECT_EQ(tree.initial_folder, kInbox);
}

TEST(FolderTreeArchive, RealSamples) {
  for (const char* name : {"sample-large.pst", "sample-bodies.pst"}) {
    SCOPED_TRACE(name);
    const auto path = testing_fixtures::sample_path(name);
    if (!path) {
      // GTEST_SKIP returns from the whole test, so a missing first sample also ends the run before
      // the second.
      GTEST_SKIP() << "PST sample '" << name << "' not found in " << testing_fixtures::fixtures_dir()
                   << " (set QUILLMERE_FIXTURES_DIR to the folder of real PST samples)";
    }
    auto source = archive::ArchiveSource::open(*path);
    ASSERT_TRUE(source.has_value()) << source.error().to_string();
    const FolderTree tree = build_folder_tree(*source, make_test_id);
    expect_whole_tree(tree, source->folders());
    EXPECT_FALSE(tree.nodes.empty());
    // The total is reached in two ways, by adding up the folder counts and by looking up the
    // folder of each item. They agree only if no item is dropped or counted twice overall.
    std::uint64_t items_in_folders = 0;
    for (const auto& [nid, info] : tree.folder_index) items_in_folders += info.item_count;
    std::uint64_t items_with_folder = 0;
    for (const std::uint32_t nid : source->item_ids()) {
      // An item without a folder is looked up as node id 0, and an item whose parent is not in the
      // folder table is left out too.
      if (source->folders().contains(source->item_folder(nid).value_or(0))) ++items_with_folder;
    }
    EXPECT_EQ(items_in_folders, items_with_folder);
    if (items_with_folder > 0) {
      EXPECT_TRUE(tree.initial_folder.has_value());
    }
  }
}

}  // namespace
}  // namespace service
