// folder_tree_test.cpp - the tree built over folder tables of every shape: damaged parent
// links, deep chains, the sort order, the names shown and the folder opened first.
#include "folders/folder_tree.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "tree_outline.hpp"

namespace service {
namespace {

using service::testing::expect_whole_tree;
using service::testing::make_test_id;
using service::testing::outline;
using Folders = std::map<std::uint32_t, archive::FolderEntry>;
using Counts = std::unordered_map<std::uint32_t, std::uint64_t>;
using Path = std::vector<std::string>;
// Builds folder tables in memory and checks the tree made from them, mostly through a one-line
// outline of names, node ids and nesting. A table is filled with folders and item counts, then
// built with a chosen top, and that step also checks that the tree is whole. The children of the
// top come first as top-level nodes, followed by the folders not yet placed, the top itself among
// them. The tests cover broken links, the depth limit, sorting, shown names, kinds, counts and the
// choice of the initial folder.
constexpr std::uint32_t kTableRoot = kRootFolderNid;

/// A folder table written one folder at a time.
class Table {
 public:
  // Adding a node id again replaces the earlier entry. The map keeps folders in node id order
  // whatever the order of adding, and the parent may be added later or not at all.
  Table& add(std::uint32_t nid, std::uint32_t parent, std::string name,
             std::optional<std::string> container_class = std::nullopt) {
    folders_[nid] = archive::FolderEntry{.nid = nid,
                                         .parent_nid = parent,
                                         .display_name = std::move(name),
                                         .container_class = std::move(container_class)};
    return *this;
  }
  // Sets the count rather than adding to it, and accepts a node id that is no folder, which some
  // tests rely on.
  Table& items(std::uint32_t nid, std::uint64_t count) {
    counts_[nid] = count;
    return *this;
  }
  [[nodiscard]] const Folders& folders() const { return folders_; }

  /// The tree with `root` as the top, after checking that it holds every folder once.
  [[nodiscard]] FolderTree build(std::uint32_t root = kTableRoot) const {
    FolderTree tree = build_folder_tree(folders_, counts_, root, make_test_id);
    expect_whole_tree(tree, folders_);
    return tree;
  }

 private:
  Folders folders_;
  // Holds only the counts a test sets; a folder without an entry is expected to show 0 items.
  Counts counts_;
};

TEST(FolderTree, EmptyTable) {
  const FolderTree tree = Table().build();
  EXPECT_TRUE(tree.nodes.empty());
  EXPECT_TRUE(tree.folder_index.empty());
  EXPECT_EQ(tree.initial_folder, std::nullopt);
}

TEST(FolderTree, DamagedParentLinksStillGiveEachFolderOneNode) {
  Table table;
  // The root folder is its own parent, as in the archives written to disk, and must not end up as
  // its own child.
  table.add(kTableRoot, kTableRoot, "")
      .add(0x8022, kTableRoot, "Mail")
      .add(0x8062, 0x8042, "Second of cycle")  // the cycle's larger nid
      .add(0x8042, 0x8062, "First of cycle")
      .add(0x8082, 0x9999, "Orphan")      // parent is no folder
      .add(0x80A2, 0x80A2, "Own parent")  // nobody's child
      .add(0x80C2, 0x80A2, "Below own parent")
      .add(0x80E2, 0x8082, "Below orphan");
  const FolderTree tree = table.build();
  // After "Mail", the only real child of the top, the other branches start at 290, 32834, 32898
  // and 32930, in rising node id. The cycle of 0x8042 and 0x8062 is opened at the smaller id,
  // although the larger was added first.
  EXPECT_EQ(outline(tree.nodes),
            "Mail#32802, (unnamed folder)#290, First of cycle#32834{Second of cycle#32866}, "
            "Orphan#32898{Below orphan#32994}, Own parent#32930{Below own parent#32962}");
  EXPECT_EQ(tree.folder_index.at(0x8062).path, (Path{"First of cycle", "Second of cycle"}));
  EXPECT_EQ(tree.folder_index.at(0x80E2).path, (Path{"Orphan", "Below orphan"}));
  EXPECT_EQ(tree.folder_index.at(kTableRoot).path, (Path{"(unnamed folder)"}));
}

TEST(FolderTree, RootOutsideTheTableAndCyclesThroughTheTop) {
  Table table;
  // No folder 290; the top's own parent points back into its subtree.
  table.add(0x8022, 0x8042, "Top").add(0x8042, 0x8022, "Child").add(0x8062, 0x8042, "Grandchild");
  // The walk starts below the top, so "Child" leads. "Top" names "Child" as its parent, yet it
  // gets a top-level node of its own at the end instead of closing the loop.
  const FolderTree tree = table.build(0x8022);
  EXPECT_EQ(outline(tree.nodes), "Child#32834{Grandchild#32866}, Top#32802");
  // Here the top is not in the table. Folders that name it as parent are still found, and no node
  // is made for it.
  EXPECT_EQ(outline(Table().add(0x8022, kTableRoot, "A").add(0x8042, 0x8022, "B").build().nodes), "A#32802{B#32834}");
}

TEST(FolderTree, TypicalArchiveWithATopOfHierarchy) {
  constexpr std::uint32_t kTableTop = 0x8022;
  Table table;
  table.add(kTableRoot, kTableRoot, "")
      .add(kTableTop, kTableRoot, "Top of Personal Folders")
      .add(0x8042, kTableRoot, "Search Root")
      .add(0x8062, kTableTop, "Sent Items")
      .add(0x8082, kTableTop, "Inbox", "IPF.Note")
      .add(0x80A2, kTableTop, "Deleted Items")
      .add(0x80C2, 0x8082, "Projects")
      .items(0x8082, 3)
      .items(0x80C2, 1);
  const FolderTree tree = table.build(kTableTop);
  // "Top of Personal Folders" is a leaf below the root folder: its three children were placed
  // first, and its path runs through the root folder while theirs start at their own names.
  EXPECT_EQ(outline(tree.nodes),
            "Deleted Items#32930, Inbox#32898{Projects#32962}, Sent Items#32866, "
            "(unnamed folder)#290{Search Root#32834, Top of Personal Folders#32802}");
  EXPECT_EQ(tree.folder_index.at(0x80C2).path, (Path{"Inbox", "Projects"}));
  EXPECT_EQ(tree.folder_index.at(kTableTop).path, (Path{"(unnamed folder)", "Top of Personal Folders"}));
  EXPECT_EQ(tree.folder_index.at(0x8082).item_count, 3u);
  EXPECT_EQ(tree.folder_index.at(0x8062).item_count, 0u);
  // 0x8082 is 32898 in decimal, and the id function of the tests puts "7." before it.
  EXPECT_EQ(tree.nodes[1].id, "7.32898");
  EXPECT_EQ(tree.nodes[1].item_count, 3u);
  // The path in a node must agree with the one in the index checked above.
  EXPECT_EQ(tree.nodes[1].children[0].path, (Path{"Inbox", "Projects"}));
  EXPECT_EQ(tree.initial_folder, 0x8082u);
}

TEST(FolderTree, DeepChainIsCutAtSixtyFiveLevels) {
  constexpr std::uint32_t kFolders = 70;
  // Ids rise with depth in steps of 32, from 0x8002 for f0, so the first folder past the cut also
  // has the smallest id of those left over.
  const auto nid = [](std::uint32_t i) { return ((0x400 + i) << 5) | 0x02; };
  Table table;
  table.add(kTableRoot, kTableRoot, "Root");
  for (std::uint32_t i = 0; i < kFolders; ++i)
    table.add(nid(i), i == 0 ? kTableRoot : nid(i - 1), "f" + std::to_string(i));
  const FolderTree tree = table.build();
  // The three are the branch from f0, the root folder as a leaf, and the branch that restarts at
  // f65.
  ASSERT_EQ(tree.nodes.size(), 3u);
  const auto levels = [](const FolderNode& top) {
    std::vector<std::string> names;
    // The loop has no condition of its own. The break must come before the step, which reads the
    // first child and would run past the end on a leaf.
    for (const FolderNode* node = &top;; node = &node->children[0]) {
      names.push_back(node->name);
      if (node->children.empty()) break;
      // An ASSERT can't be used here, because it returns without a value and this lambda returns a
      // vector.
      EXPECT_EQ(node->children.size(), 1u);
    }
    return names;
  };
  const auto first = levels(tree.nodes[0]);
  // Stops the test before front and back are read if the length is wrong. f0 to f64 makes 65
  // levels, which leaves 5 of the 70 folders for the second branch.
  ASSERT_EQ(first.size(), 65u);
  EXPECT_EQ(first.front(), "f0");
  EXPECT_EQ(first.back(), "f64");
  EXPECT_EQ(tree.nodes[1].name, "Root");
  EXPECT_TRUE(tree.nodes[1].children.empty());
  EXPECT_EQ(levels(tree.nodes[2]), (Path{"f65", "f66", "f67", "f68", "f69"}));
  EXPECT_EQ(tree.folder_index.at(nid(64)).path.size(), 65u);
  // Paths restart at the cut: f65 has a path of one name, not 66.
  EXPECT_EQ(tree.folder_index.at(nid(65)).path, Path{"f65"});
  EXPECT_EQ(tree.folder_index.at(nid(69)).path, (Path{"f65", "f66", "f67", "f68", "f69"}));
}

TEST(FolderTree, LongChainsAndCyclesStayBounded) {
  // A chain far deeper than the limit becomes many branches of 65, and a ring of folders with
  // no way in still gives each folder one node.
  constexpr std::uint32_t kChain = 2000;
  Table table;
  for (std::uint32_t i = 0; i < kChain; ++i) table.add(0x10000 + i, i == 0 ? kTableRoot : 0x10000 + i - 1, "c");
  // Adding 299 modulo 300 steps back by one without going below zero: folder 1 has parent 0, and
  // folder 0 has parent 299, which closes the ring.
  for (std::uint32_t i = 0; i < 300; ++i) table.add(0x20000 + i, 0x20000 + (i + 299) % 300, "r");
  const FolderTree tree = table.build();
  // The chain gives (2000 + 64) / 65 = 31 branches, 30 full ones and one of 50, and the ring gives
  // 5, so 36 in all. The root folder is not in the table and adds none.
  EXPECT_EQ(tree.nodes.size(), (kChain + 64) / 65 + 5);  // the ring: 300 folders in branches of 65
}

TEST(FolderTree, ChildrenSortByLowerCasedStoredNameThenNodeId) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint32_t, std::string>> children;
    const char* expected;
  };
  // In the blank row the stored names sort as "", "   ", "(a)", "a". Sorting by the shown
  // "(unnamed folder)" would put "(a)" first. In the UTF-16 row the emoji would come first if
  // surrogates were compared, but its UTF-8 bytes start with F0, after EF.
  const Case cases[] = {
      {"case folds, node id breaks ties", {{5, "beta"}, {9, "Alpha"}, {7, "alpha"}}, "alpha#7, Alpha#9, beta#5"},
      {"the stored name of a blank folder decides",
       {{30, "(a)"}, {40, "   "}, {50, ""}, {60, "a"}},
       "(unnamed folder)#50, (unnamed folder)#40, (a)#30, a#60"},
      {"leading spaces count", {{10, "Inbox"}, {20, " Zeta"}}, " Zeta#20, Inbox#10"},
      {"a prefix comes first", {{10, "Inbox 2"}, {20, "Inbox"}}, "Inbox#20, Inbox 2#10"},
      // Lowered first: "äa" < "äb" although "Ä" comes before "ä" in raw bytes.
      {"non-ASCII letters lowered", {{1, "\u00C4b"}, {2, "\u00E4a"}}, "\u00E4a#2, \u00C4b#1"},
      {"bytes, not code points of UTF-16",
       {{1, "\xEF\xBD\x81"}, {2, "\xF0\x9F\x98\x80"}},
       "\xEF\xBD\x81#1, \xF0\x9F\x98\x80#2"},
      {"letters after ASCII", {{1, "\xC3\xA9t\xC3\xA9"}, {2, "zoo"}}, "zoo#2, \xC3\xA9t\xC3\xA9#1"},
      {"Greek capitals", {{1, "\xCE\xA3\xCE\xB2"}, {2, "\xCF\x83\xCE\xB1"}}, "\xCF\x83\xCE\xB1#2, \xCE\xA3\xCE\xB2#1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Table table;
    table.add(kTableRoot, kTableRoot, "Root");
    for (const auto& [nid, name] : c.children) table.add(nid, kTableRoot, name);
    const FolderTree tree = table.build();
    // One more than the children, for the root folder, which follows them as a leaf.
    ASSERT_EQ(tree.nodes.size(), c.children.size() + 1);
    EXPECT_EQ(outline(tree.nodes), std::string(c.expected) + ", Root#290");
  }
}

TEST(FolderTree, ManyEqualNamesKeepNodeIdOrder) {
  Table table;
  table.add(kTableRoot, kTableRoot, "Root");
  std::vector<std::uint32_t> expected;
  for (std::uint32_t i = 0; i < 100; ++i) {
    // 7 and 100 share no factor, so each id from 1000 to 1099 comes up exactly once: i = 1 gives
    // 1007 and i = 15 gives 1005.
    const std::uint32_t nid = 1000 + i * 7 % 100;  // node ids in a shuffled order of adding
    // The two spellings are equal once lowered. A sort that minded case would put all "SAME"
    // folders before the "Same" ones and break the id order.
    table.add(nid, kTableRoot, i % 2 == 0 ? "Same" : "SAME");
  }
  for (std::uint32_t nid = 1000; nid < 1100; ++nid) expected.push_back(nid);
  const FolderTree tree = table.build();
  std::vector<std::uint32_t> order;
  for (const FolderNode& node : tree.nodes) order.push_back(service::testing::nid_of(node));
  order.pop_back();  // the root folder, placed last
  EXPECT_EQ(order, expected);
}

TEST(FolderTree, BlankNamesAreShownAsUnnamed) {
  Table table;
  table.add(kTableRoot, kTableRoot, "Root")
      .add(10, kTableRoot, "   ")
      .add(20, kTableRoot, "\t\xE3\x80\x80\xC2\xA0")
      .add(30, kTableRoot, " kept as stored ")
      .add(40, 10, "Child");
  const FolderTree tree = table.build();
  // Folder 20 precedes 10 because its stored name starts with a tab, which sorts before a space.
  // Folder 30 is not blank, so its outer spaces stay, and the second space after the comma belongs
  // to its name.
  EXPECT_EQ(outline(tree.nodes), "(unnamed folder)#20, (unnamed folder)#10{Child#40},  kept as stored #30, Root#290");
  EXPECT_EQ(tree.folder_index.at(40).path, (Path{"(unnamed folder)", "Child"}));
  EXPECT_EQ(tree.folder_index.at(10).name, "(unnamed folder)");
}

TEST(FolderTree, UnreadableFolderTakesItsPlaceAsUnnamedMail) {
  // Filled directly, since the table helper has no way to mark a folder unreadable.
  Folders folders;
  folders[kTableRoot] = {.nid = kTableRoot, .parent_nid = kTableRoot, .display_name = "Root"};
  folders[10] = {.nid = 10, .parent_nid = kTableRoot, .display_name = "Archive", .container_class = "IPF.Note"};
  folders[20] = {.nid = 20, .parent_nid = kTableRoot, .unreadable = "heap signature 0x00 is not 0xEC"};
  folders[30] = {.nid = 30, .parent_nid = 20, .display_name = "Below", .container_class = "IPF.Contact"};
  const FolderTree tree = build_folder_tree(folders, {{30, 2}}, kTableRoot, make_test_id);
  expect_whole_tree(tree, folders);
  // The missing name counts as empty and sorts before "Archive". The unreadable folder still holds
  // its child, which keeps its own name and kind.
  EXPECT_EQ(outline(tree.nodes), "(unnamed folder)#20{Below#30}, Archive#10, Root#290");
  EXPECT_EQ(tree.folder_index.at(20).kind, FolderKind::Mail);
  EXPECT_EQ(tree.folder_index.at(30).kind, FolderKind::Contacts);
  EXPECT_EQ(tree.folder_index.at(30).path, (Path{"(unnamed folder)", "Below"}));
}

TEST(FolderTree, KindsComeFromTheContainerClass) {
  Table table;
  table.add(kTableRoot, kTableRoot, "Root")
      .add(10, kTableRoot, "a", " ipf.contact ")
      .add(20, kTableRoot, "b", "IPF.Note.OutlookHomepage")
      .add(30, kTableRoot, "c", "IPF")
      .add(40, kTableRoot, "d", "IPF.Configuration")
      .add(50, kTableRoot, "e")
      .add(60, kTableRoot, "f", "IPF.Appointment");
  const FolderTree tree = table.build();
  // The names "a" to "f" sort in the order of these rows, so index i below picks the same folder
  // in the top-level nodes as here.
  const std::pair<std::uint32_t, FolderKind> expected[] = {{10, FolderKind::Contacts}, {20, FolderKind::Mail},
                                                           {30, FolderKind::Mail},     {40, FolderKind::Other},
                                                           {50, FolderKind::Mail},     {60, FolderKind::Calendar}};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const auto [nid, kind] = expected[i];
    SCOPED_TRACE(nid);
    EXPECT_EQ(folder_kind_text(tree.folder_index.at(nid).kind), folder_kind_text(kind));
    EXPECT_EQ(folder_kind_text(tree.nodes[i].kind), folder_kind_text(kind));
  }
}

TEST(FolderTree, ItemCountsAreTheItemsOfEachFolder) {
  Table table;
  table.add(kTableRoot, kTableRoot, "Root")
      .add(10, kTableRoot, "a")
      .add(20, kTableRoot, "b")
      .items(10, 4)
      .items(0x7777, 9);
  const FolderTree tree = table.build();
  EXPECT_EQ(tree.folder_index.at(10).item_count, 4u);
  EXPECT_EQ(tree.folder_index.at(20).item_count, 0u);
  EXPECT_FALSE(tree.folder_index.contains(0x7777));  // items of a parent that is no folder
}

TEST(FolderTree, InitialFolderIsTheFirstInboxWithItems) {
  // Tree order: Archive (2 items), Zeta (no items) holding the candidate folder.
  struct Case {
    const char* name;
    std::uint64_t items;
    bool chosen;
  };
  // The whole stored name must match a known inbox name after lowering, accented letters included.
  // Outer spaces are not trimmed and accents are not dropped, so " Inbox" and "Boite de reception"
  // fail, and a right name with no items is passed over.
  const Case cases[] = {
      {"Inbox", 1, true},
      {"INBOX", 1, true},
      {"inbox", 5, true},
      {"Bo\u00EEte de r\u00E9ception", 1, true},
      {"BO\u00CETE DE R\u00C9CEPTION", 1, true},
      {"\xE5\x8F\x97\xE4\xBF\xA1\xE3\x83\x88\xE3\x83\xAC\xE3\x82\xA4", 1, true},
      {"\xE6\x94\xB6\xE4\xBB\xB6\xE7\xAE\xB1", 1, true},
      {"Posteingang", 1, true},
      {"Postvak IN", 1, true},
      {"Inkorgen", 1, true},
      {"Odebrane", 1, true},
      {"Ulazna po\xC5\xA1ta", 1, true},
      {"Posta in arrivo", 1, true},
      {"Caixa de entrada", 1, true},
      {"Doru\u010Den\u00E1 po\u0161ta", 1, true},
      {"Bandeja de entrada", 1, true},
      {"Inbox", 0, false},
      {" Inbox", 1, false},
      {"Inbox ", 1, false},
      {"Inbox 2", 1, false},
      {"Boite de reception", 1, false},
      {"Sent Items", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table table;
    table.add(kTableRoot, kTableRoot, "Root")
        .add(10, kTableRoot, "Archive")
        .add(20, kTableRoot, "Zeta")
        .add(30, 20, c.name);
    table.items(10, 2).items(30, c.items);
    const FolderTree tree = table.build();
    // When the candidate is not chosen, folder 10 is the first in tree order with items, since
    // "archive" sorts before "zeta".
    EXPECT_EQ(tree.initial_folder, c.chosen ? 30u : 10u);
  }
}

TEST(FolderTree, InitialFolderFallsBackToTreeOrder) {
  // The first inbox in tree order wins, the first folder with items when there is no inbox.
  Table two_inboxes;
  two_inboxes.add(kTableRoot, kTableRoot, "Root")
      .add(10, kTableRoot, "b")
      .add(20, 10, "Inbox")
      .add(30, kTableRoot, "a");
  two_inboxes.add(40, 30, "Inbox").items(20, 1).items(40, 1);
  // "a" sorts before "b", so the inbox below folder 30 is met first, although its node id is
  // larger and it was added last.
  EXPECT_EQ(two_inboxes.build().initial_folder, 40u);

  Table no_inbox;
  no_inbox.add(kTableRoot, kTableRoot, "Root").add(10, kTableRoot, "b").add(20, 10, "deep").add(30, kTableRoot, "c");
  no_inbox.items(20, 1).items(30, 1).items(kTableRoot, 1);
  // The walk goes down before it goes across: "b" has no items, then its child "deep" has one and
  // wins over "c" one level higher. The root folder also has an item but comes last.
  EXPECT_EQ(no_inbox.build().initial_folder, 20u);

  Table empty;
  empty.add(kTableRoot, kTableRoot, "Root").add(10, kTableRoot, "Inbox").items(0x7777, 3);
  // The inbox is empty and the three items belong to no folder in the table, so there is nothing
  // to open.
  EXPECT_EQ(empty.build().initial_folder, std::nullopt);
}

}  // namespace
}  // namespace service
