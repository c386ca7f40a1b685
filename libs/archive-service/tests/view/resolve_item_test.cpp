// resolve_item_test.cpp - reading an item and walking down to its attached messages.
#include <gtest/gtest.h>

#include "service_archive.hpp"
#include "view/resolve_item.hpp"

namespace {

namespace st = service::testing;
namespace pm = pst_writer::messaging;

pm::MessageDraft nested_mail() {
  pm::MessageDraft inner{.message_class = "IPM.Contact", .subject = "Inner"};
  pm::MessageDraft outer{.message_class = "IPM.Note", .subject = "Outer"};
  outer.attachments.push_back(pm::AttachmentDraft::message(inner));
  outer.attachments.push_back(pm::AttachmentDraft::file("notes.txt", {'h', 'i'}));
  return outer;
}

class ResolveItem : public ::testing::Test {
 protected:
  void SetUp() override {
    archive.add_item(st::item_nid(0), nested_mail());
    auto opened = archive::ArchiveSource::open(archive.path());
    ASSERT_TRUE(opened.has_value());
    source.emplace(std::move(*opened));
  }
  st::ServiceArchive archive;
  std::optional<archive::ArchiveSource> source;
};

TEST_F(ResolveItem, PathsLeadToAttachedMessagesOnly) {
  const std::vector<std::uint64_t> none;
  auto top = service::resolve_item(*source, st::item_nid(0), none);
  ASSERT_TRUE(top.has_value());
  EXPECT_EQ(top->shown().subject, "Outer");
  EXPECT_EQ(top->folder(), st::kInbox);

  const std::vector<std::uint64_t> first{0};
  auto inner = service::resolve_item(*source, st::item_nid(0), first);
  ASSERT_TRUE(inner.has_value());
  EXPECT_EQ(inner->shown().subject, "Inner");
  EXPECT_EQ(inner->top().subject, "Outer");
  auto moved = std::move(*inner);
  EXPECT_EQ(moved.shown().subject, "Inner") << "the shown message survives a move";

  const std::vector<std::vector<std::uint64_t>> refused{
      {1}, {2}, {0, 0}, {UINT64_MAX}, std::vector<std::uint64_t>(17, 0)};
  for (const auto& path : refused) {
    const auto result = service::resolve_item(*source, st::item_nid(0), path);
    ASSERT_FALSE(result.has_value()) << path.size();
    EXPECT_EQ(result.error().title, "Item not found");
  }
}

TEST_F(ResolveItem, NodesThatAreNotItemsAreNotFound) {
  const std::vector<std::uint64_t> none;
  for (const std::uint32_t nid : {st::kInbox, 0x21U, 0U, st::item_nid(5)}) {
    const auto result = service::resolve_item(*source, nid, none);
    ASSERT_FALSE(result.has_value()) << nid;
    EXPECT_EQ(result.error().code, service::ApiErrorCode::ITEM_NOT_FOUND);
    EXPECT_EQ(result.error().title, "Item not found");
  }
}

}  // namespace
