// folder_path_test.cpp - folder paths from parent chains: the root, folders outside the root,
// unnamed folders and parent cycles.
#include <gtest/gtest.h>

#include <map>

#include "archive/source/archive_source.hpp"

namespace archive {
namespace {

using Folders = std::map<std::uint32_t, FolderEntry>;

void add(Folders& folders, std::uint32_t nid, std::uint32_t parent, std::string name) {
  FolderEntry entry;
  entry.nid = nid;
  entry.parent_nid = parent;
  entry.display_name = std::move(name);
  folders[nid] = entry;
}

using Path = std::vector<std::string>;

TEST(FolderPath, NamesBelowTheRootTopmostFirst) {
  Folders folders;
  add(folders, 0x122, 0x122, "Root");
  add(folders, 0x8022, 0x122, "Top");
  add(folders, 0x8042, 0x8022, "Inbox");
  add(folders, 0x8062, 0x8042, "");
  EXPECT_EQ(folder_path(folders, 0x122), Path{});
  EXPECT_EQ(folder_path(folders, 0x8022), (Path{"Top"}));
  EXPECT_EQ(folder_path(folders, 0x8042), (Path{"Top", "Inbox"}));
  EXPECT_EQ(folder_path(folders, 0x8062), (Path{"Top", "Inbox", "(unnamed 0x8062)"}));
}

TEST(FolderPath, ChainsThatLeaveTheFolderTable) {
  Folders folders;
  add(folders, 0x80A2, 0x9999, "Orphan");
  add(folders, 0x80C2, 0x80C2, "Self");
  EXPECT_EQ(folder_path(folders, 0x80A2), (Path{"(folder outside the root)", "Orphan"}));
  EXPECT_EQ(folder_path(folders, 0x80C2), (Path{"Self"}));
  EXPECT_EQ(folder_path(folders, 0xABCDE), (Path{"(folder outside the root)"}));
}

TEST(FolderPath, CyclesStopAfter257Names) {
  Folders folders;
  add(folders, 0x8002, 0x8022, "A");
  add(folders, 0x8022, 0x8002, "B");
  const Path path = folder_path(folders, 0x8002);
  ASSERT_EQ(path.size(), 258u);
  EXPECT_EQ(path.front(), "(folder cycle)");
  // Reversed: the folder itself comes last, its parent before it, alternating.
  EXPECT_EQ(path.back(), "A");
  EXPECT_EQ(path[path.size() - 2], "B");
  EXPECT_EQ(path[1], "A");
}

}  // namespace
}  // namespace archive
