// folder_scope_test.cpp - the items of a folder scope an export takes.
#include <gtest/gtest.h>

#include "export/folder_scope.hpp"
#include "service_archive.hpp"

namespace {

namespace st = service::testing;

TEST(FolderScope, SubfoldersBreadthFirstInNodeOrder) {
  st::ServiceArchive archive;
  // Inbox > A (0), B (1); A > C (2)
  archive.add_folder(st::folder_nid(1), st::kInbox, "B");
  archive.add_folder(st::folder_nid(0), st::kInbox, "A");
  archive.add_folder(st::folder_nid(2), st::folder_nid(0), "C");
  archive.add_item(st::item_nid(0), {.subject = "in C"}, st::folder_nid(2));
  archive.add_item(st::item_nid(1), {.subject = "in B"}, st::folder_nid(1));
  archive.add_item(st::item_nid(2), {.subject = "in A"}, st::folder_nid(0));
  archive.add_item(st::item_nid(3), {.subject = "in Inbox"}, st::kInbox);
  auto opened = archive::ArchiveSource::open(archive.path());
  ASSERT_TRUE(opened.has_value());
  service::SharedSource shared(std::move(*opened));

  const auto alone = service::folder_scope_items(shared, st::kInbox, false);
  EXPECT_EQ(alone.items, (std::vector<std::uint32_t>{st::item_nid(3)}));
  EXPECT_EQ(alone.name, "Inbox");

  const auto all = service::folder_scope_items(shared, st::kInbox, true);
  EXPECT_EQ(all.items,
            (std::vector<std::uint32_t>{st::item_nid(3), st::item_nid(2), st::item_nid(1), st::item_nid(0)}));

  const auto unknown = service::folder_scope_items(shared, 0x7777, true);
  EXPECT_TRUE(unknown.items.empty());
  EXPECT_TRUE(unknown.name.empty());
  EXPECT_EQ(shared.foreground_waiters.load(), 0U);
}

}  // namespace
