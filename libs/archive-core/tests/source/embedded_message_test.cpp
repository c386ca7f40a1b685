// embedded_message_test.cpp - attached messages: what they inherit, the nesting limit, objects
// that point back at a message above them, the per-item budget, and unreadable ones.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

#include "source/read_message.hpp"
#include "test_archive.hpp"

namespace archive {
namespace {

using namespace archive::testing;
using pst_writer::Bytes;
namespace data = pst_writer::messaging::attachment_data;
namespace method = pst_writer::messaging::attach_method;

const MessageRecord* embedded(const Attachment& attachment) {
  const auto* inner = std::get_if<content::EmbeddedMessage>(&attachment.content);
  return inner == nullptr ? nullptr : &*inner->message;
}

const std::string* unreadable(const Attachment& attachment) {
  const auto* bad = std::get_if<content::Unreadable>(&attachment.content);
  return bad == nullptr ? nullptr : &bad->reason;
}

TEST(EmbeddedMessage, KeepsTheItemNidAndItsOwnWarnings) {
  pm::MessageDraft inner;
  inner.subject = "Forwarded";
  inner.message_code_page = 4242;  // gives the attached message a warning of its own
  inner.recipients = {{.type = 2, .display_name = "Inner Cc"}};
  inner.attachments = {pm::AttachmentDraft::file("inner.txt", {9, 9})};
  pm::MessageDraft outer;
  outer.subject = "Outer";
  outer.attachments = {pm::AttachmentDraft::message(inner)};
  std::optional<TestArchive> keep;
  const MessageRecord record = read_one(outer, keep);

  EXPECT_TRUE(record.warnings.empty());
  ASSERT_EQ(record.attachments.size(), 1u);
  EXPECT_EQ(record.attachments[0].method.kind, AttachMethod::Kind::EmbeddedMessage);
  const MessageRecord* child = embedded(record.attachments[0]);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->nid, kFirstItem);
  EXPECT_EQ(child->depth, 1u);
  EXPECT_TRUE(child->folder_path.empty());
  EXPECT_EQ(child->subject, "Forwarded");
  EXPECT_EQ(child->warnings,
            (std::vector<std::string>{"unknown code page 4242; 8-bit strings decoded as windows-1252"}));
  ASSERT_EQ(child->recipients.size(), 1u);
  EXPECT_EQ(child->recipients[0].recipient_type.kind, RecipientType::Kind::Cc);
  ASSERT_EQ(child->attachments.size(), 1u);
  EXPECT_EQ(child->attachments[0].long_filename, "inner.txt");
}

TEST(EmbeddedMessage, NestingStopsBelowDepthSixteen) {
  // Seventeen attached messages in a chain: depths 1 to 17; the one at 17 is refused.
  pm::MessageDraft deepest;
  deepest.subject = "depth 17";
  pm::MessageDraft current = deepest;
  for (int depth = 16; depth >= 1; --depth) {
    pm::MessageDraft parent;
    parent.subject = "depth " + std::to_string(depth);
    parent.attachments = {pm::AttachmentDraft::message(current)};
    current = parent;
  }
  pm::MessageDraft top;
  top.subject = "depth 0";
  top.attachments = {pm::AttachmentDraft::message(current)};
  std::optional<TestArchive> keep;
  const MessageRecord record = read_one(top, keep);

  const MessageRecord* level = &record;
  for (std::uint64_t depth = 1; depth <= kMaxEmbeddedDepth; ++depth) {
    ASSERT_EQ(level->attachments.size(), 1u);
    level = embedded(level->attachments[0]);
    ASSERT_NE(level, nullptr) << "depth " << depth;
    EXPECT_EQ(level->depth, depth);
  }
  EXPECT_EQ(level->subject, "depth 16");  // the depth-16 record is otherwise complete
  EXPECT_TRUE(level->warnings.empty());
  ASSERT_EQ(level->attachments.size(), 1u);
  const std::string* refused = unreadable(level->attachments[0]);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(*refused, "embedded messages nested deeper than 16");
}

TEST(EmbeddedMessage, ObjectPointingBackAtItsHolderIsNotReadAgain) {
  pm::MessageDraft draft;
  draft.subject = "Self";
  pm::AttachmentDraft loop;
  loop.method = method::kEmbeddedMessage;
  loop.data = data::LoopBack{0};
  draft.attachments = {loop, pm::AttachmentDraft::file("after.txt", {1})};
  std::optional<TestArchive> keep;
  const MessageRecord record = read_one(draft, keep);
  ASSERT_EQ(record.attachments.size(), 2u);
  const std::string* refused = unreadable(record.attachments[0]);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(*refused, "embedded message: refers back to a message that contains it");
  EXPECT_EQ(record.warnings,
            (std::vector<std::string>{
                "an attached message refers back to a message that contains it; it was not read again"}));
  EXPECT_EQ(record.attachments[1].long_filename, "after.txt");
}

TEST(EmbeddedMessage, ObjectPointingBackAtAnAncestorIsNotReadAgain) {
  pm::MessageDraft inner;
  inner.subject = "Inner";
  pm::AttachmentDraft loop;
  loop.method = method::kEmbeddedMessage;
  loop.data = data::LoopBack{1};  // the top-level item, one above the inner message
  inner.attachments = {loop};
  pm::MessageDraft top;
  top.attachments = {pm::AttachmentDraft::message(inner)};
  std::optional<TestArchive> keep;
  const MessageRecord record = read_one(top, keep);
  ASSERT_EQ(record.attachments.size(), 1u);
  const MessageRecord* child = embedded(record.attachments[0]);
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(child->attachments.size(), 1u);
  const std::string* refused = unreadable(child->attachments[0]);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(*refused, "embedded message: refers back to a message that contains it");
  const std::string warning = "an attached message refers back to a message that contains it; it was not read again";
  const bool on_item = record.warnings == std::vector<std::string>{warning};
  const bool on_holder = child->warnings == std::vector<std::string>{warning};
  EXPECT_TRUE(on_item != on_holder) << "the warning is given once";
}

TEST(EmbeddedMessage, OneItemOpensAtMostAThousandAttachedMessages) {
  // 1001 attachment objects that share one attachment context holding a small message.
  std::optional<TestArchive> keep;
  keep.emplace();
  pm::MessageDraft small;
  small.subject = "tiny";
  const pm::WrittenObject shared = pm::write_attachment_object(keep->builder(), pm::AttachmentDraft::message(small));
  pm::MessageDraft draft;
  for (std::uint32_t i = 0; i < kMaxEmbeddedMessagesPerItem + 1; ++i) {
    draft.extra_attachment_objects.push_back({pst_writer::make_nid(0x05, i + 1), shared.bid_data, shared.bid_sub});
  }
  keep->add_item(kFirstItem, draft);
  auto record = keep->open().read_item(kFirstItem);
  ASSERT_TRUE(record) << record.error();
  ASSERT_EQ(record->attachments.size(), kMaxEmbeddedMessagesPerItem + 1);
  std::size_t read = 0;
  for (std::size_t i = 0; i < kMaxEmbeddedMessagesPerItem; ++i) read += embedded(record->attachments[i]) != nullptr;
  EXPECT_EQ(read, kMaxEmbeddedMessagesPerItem);
  const std::string* refused = unreadable(record->attachments.back());
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(*refused, "embedded message: more than 1000 attached messages in one item");
  EXPECT_EQ(record->warnings,
            (std::vector<std::string>{"more than 1000 attached messages in one item; the rest were not read"}));
}

/// Reads an item with 11 attached messages, each holding 100 attached messages (11 + 1100 >
/// 1000): every message stored apart, or (`shared`) one stored leaf and one stored middle
/// attached again and again.
MessageRecord read_fan_out(std::optional<TestArchive>& keep, bool shared) {
  keep.emplace();
  auto attach = [&](const pm::MessageDraft& inner) {
    return pm::write_attachment_object(keep->builder(), pm::AttachmentDraft::message(inner));
  };
  pm::MessageDraft leaf;
  leaf.subject = "leaf";
  const pm::WrittenObject shared_leaf = attach(leaf);
  auto middle_of_leaves = [&] {
    pm::MessageDraft middle;
    for (std::uint32_t i = 0; i < 100; ++i) {
      const pm::WrittenObject object = shared ? shared_leaf : attach(leaf);
      middle.extra_attachment_objects.push_back({pst_writer::make_nid(0x05, i + 1), object.bid_data, object.bid_sub});
    }
    return middle;
  };
  const std::optional<pm::WrittenObject> shared_middle =
      shared ? std::optional<pm::WrittenObject>(attach(middle_of_leaves())) : std::nullopt;
  pm::MessageDraft top;
  for (std::uint32_t m = 0; m < 11; ++m) {
    const pm::WrittenObject object = shared ? *shared_middle : attach(middle_of_leaves());
    top.extra_attachment_objects.push_back({pst_writer::make_nid(0x05, m + 1), object.bid_data, object.bid_sub});
  }
  keep->add_item(kFirstItem, top);
  auto record = keep->open().read_item(kFirstItem);
  if (!record) throw std::runtime_error(record.error().text);
  return std::move(*record);
}

/// The attached messages opened in the whole tree, and the reasons of those refused.
struct FanOut {
  std::size_t opened = 0;
  std::vector<std::string> refusals;
  std::size_t limit_warnings = 0;
};

FanOut count_fan_out(const MessageRecord& record) {
  FanOut seen;
  std::function<void(const MessageRecord&)> walk = [&](const MessageRecord& message) {
    for (const std::string& warning : message.warnings) {
      seen.limit_warnings += warning == "more than 1000 attached messages in one item; the rest were not read";
    }
    for (const Attachment& attachment : message.attachments) {
      if (const MessageRecord* child = embedded(attachment)) {
        ++seen.opened;
        walk(*child);
      } else if (const std::string* reason = unreadable(attachment)) {
        seen.refusals.push_back(*reason);
      }
    }
  };
  walk(record);
  return seen;
}

TEST(EmbeddedMessage, BudgetCountsAttachedMessagesAtEveryLevel) {
  // Every message is stored apart, so the item copies no more than the file holds.
  std::optional<TestArchive> keep;
  const FanOut seen = count_fan_out(read_fan_out(keep, false));
  EXPECT_EQ(seen.opened, kMaxEmbeddedMessagesPerItem);
  // Depth first: nine middles with their leaves and the tenth with 90 leaves make 1000; its last
  // ten leaves and the eleventh middle (whose own attachments are never listed) are refused.
  EXPECT_EQ(seen.refusals,
            std::vector<std::string>(11, "embedded message: more than 1000 attached messages in one item"));
  // The warning is given once in the whole tree, by the first message that hit the limit.
  EXPECT_EQ(seen.limit_warnings, 1u);
}

TEST(EmbeddedMessage, SharedAttachedMessagesStopAtWhatTheFileHolds) {
  // Reading the same stored messages again and again would copy the same bytes over and over,
  // so the item's byte budget (what the file holds) ends it well before 1000.
  std::optional<TestArchive> keep;
  const MessageRecord record = read_fan_out(keep, true);
  const FanOut seen = count_fan_out(record);
  EXPECT_GT(seen.opened, 0u);
  EXPECT_LT(seen.opened, kMaxEmbeddedMessagesPerItem);
  ASSERT_FALSE(seen.refusals.empty());
  for (const std::string& reason : seen.refusals) {
    EXPECT_THAT(reason, ::testing::StartsWith("value of 8 bytes not read: this read has already copied "));
  }
  ASSERT_FALSE(record.warnings.empty());
  EXPECT_THAT(record.warnings.back(), ::testing::EndsWith(" bytes the file can hold"));
}

TEST(EmbeddedMessage, UnreadableAttachedMessageBecomesTheAttachmentsContent) {
  pm::AttachmentDraft garbage;
  garbage.method = method::kEmbeddedMessage;
  garbage.data = data::Storage{Bytes(40, 0x5A)};  // the object's data is not a property context
  std::optional<TestArchive> keep;
  const MessageRecord record = read_one({.attachments = {garbage}}, keep);
  ASSERT_EQ(record.attachments.size(), 1u);
  const std::string* reason = unreadable(record.attachments[0]);
  ASSERT_NE(reason, nullptr);
  EXPECT_TRUE(reason->starts_with("embedded message: ")) << *reason;
  EXPECT_GT(reason->size(), std::string("embedded message: ").size());
  EXPECT_TRUE(record.warnings.empty());
}

}  // namespace
}  // namespace archive
