// listed_archive.cpp - builds the one-folder archive whose contents table lists every item.
#include "pst_writer/listed_archive.hpp"

#include <string>
#include <vector>

#include "pst_writer/archive_builder.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/messaging/folder_writer.hpp"
#include "pst_writer/messaging/message_writer.hpp"
#include "pst_writer/messaging/property_tags.hpp"
#include "pst_writer/messaging/store_skeleton.hpp"
#include "pst_writer/synthetic_archive.hpp"

namespace pst_writer {

namespace {

namespace pm = messaging;
namespace tag = pm::tag;

constexpr std::uint32_t kTop = make_nid(0x02, 0x401);
constexpr std::uint64_t kFirstSubmit = 133'000'000'000'000'000;  // 2022, in 100-ns ticks
constexpr std::uint64_t kHour = 36'000'000'000;

}  // namespace

pff::Nid listed_folder_nid() noexcept { return synthetic_folder_nid(0); }

FileImage build_listed_archive(std::uint32_t item_count) {
  using ltp::Property;
  ArchiveBuilder builder({.crypt_byte = 1});
  pm::write_store_skeleton(builder, kTop, "Top");
  pm::FolderDraft folder{.nid = listed_folder_nid(), .parent = kTop, .display_name = "Inbox"};
  folder.contents_columns = {{tag::PR_MESSAGE_CLASS, pff::ptype::kString},
                             {tag::PR_CLIENT_SUBMIT_TIME, pff::ptype::kTime},
                             {tag::PR_SENDER_NAME, pff::ptype::kString},
                             {tag::PR_MESSAGE_FLAGS, pff::ptype::kInteger32},
                             {tag::PR_MESSAGE_SIZE, pff::ptype::kInteger32}};
  std::vector<pm::MessageDraft> items;
  items.reserve(item_count);
  folder.contents.reserve(item_count);
  for (std::uint32_t i = 0; i < item_count; ++i) {
    const std::string subject = synthetic_item_subject(i);
    const std::uint64_t sent = kFirstSubmit + std::uint64_t{i % 997} * kHour;
    const std::string sender = "Sender " + std::to_string(i % 50);
    const std::int32_t flags = i % 10 == 0 ? 0x11 : 0x01;
    const auto size = static_cast<std::int32_t>(4096 + i % 4096);
    folder.contents.push_back(
        {synthetic_item_nid(i),
         subject,
         {Property::unicode(tag::PR_MESSAGE_CLASS, "IPM.Note"), Property::time(tag::PR_CLIENT_SUBMIT_TIME, sent),
          Property::unicode(tag::PR_SENDER_NAME, sender), Property::int32(tag::PR_MESSAGE_FLAGS, flags),
          Property::int32(tag::PR_MESSAGE_SIZE, size)}});
    items.push_back(
        {.message_class = "IPM.Note",
         .subject = subject,
         .sender = {.name = sender},
         .submit_time = sent,
         .body = "A short body.",
         .extra = {Property::int32(tag::PR_MESSAGE_FLAGS, flags), Property::int32(tag::PR_MESSAGE_SIZE, size)}});
  }
  pm::write_folder(builder, folder);
  for (std::uint32_t i = 0; i < item_count; ++i) {
    pm::write_message(builder, {.nid = synthetic_item_nid(i), .nid_parent = folder.nid}, items[i]);
  }
  return builder.build();
}

}  // namespace pst_writer
