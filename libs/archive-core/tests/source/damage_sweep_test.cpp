// damage_sweep_test.cpp - hostile archives: one byte of one block changed (checksum refreshed,
// so the damage reaches the heap, table and message readers), then every item read whole with
// its attachments streamed. Nothing may crash or hang, and every read must end.
#include <gtest/gtest.h>

#include <variant>

#include "test_archive.hpp"

namespace archive {
namespace {

using namespace archive::testing;
using pst_writer::Bytes;

pm::MessageDraft rich_message() {
  pm::MessageDraft inner;
  inner.subject = "inner";
  inner.body = "inner body";
  inner.recipients = {{.type = 1, .display_name = "In", .smtp = "in@example.com"}};
  inner.attachments = {pm::AttachmentDraft::file("inner.bin", Bytes(300, 0x42))};
  pm::MessageDraft draft;
  draft.message_class = "IPM.DistList";
  draft.subject = "\x01\x01outer";
  draft.sender = {.name = "Ann", .address_type = "SMTP", .email = "ann@example.com"};
  draft.body = std::string(5000, 'b');
  draft.html = pm::HtmlDraft{"<p>hi</p>", pm::HtmlStorage::String8};
  draft.recipients = {{.type = 1, .display_name = "Bob", .email = "bob@example.com"},
                      {.type = 2, .display_name = "Cy", .address_type = "EX", .email = "/o=x"}};
  const std::array<Bytes, 2> members = {pm::one_off_entry("Ann", "SMTP", "a@example.com"),
                                        pm::one_off_entry("Bob", "SMTP", "b@example.com", false)};
  draft.extra = {pm::one_off_members_property(members)};
  draft.attachments = {pm::AttachmentDraft::file("small.txt", Bytes(64, 0x61)),
                       pm::AttachmentDraft::file("large.bin", Bytes(9000, 0x62)), pm::AttachmentDraft::message(inner)};
  return draft;
}

std::size_t walk(ArchiveSource& source, const MessageRecord& record, std::size_t depth) {
  std::size_t seen = 1;
  EXPECT_LE(depth, 17u);
  for (const Attachment& attachment : record.attachments) {
    if (const auto* inner = std::get_if<content::EmbeddedMessage>(&attachment.content)) {
      seen += walk(source, *inner->message, depth + 1);
    } else if (const auto* file = std::get_if<content::File>(&attachment.content)) {
      std::uint64_t streamed = 0;
      (void)source.stream_attachment(file->data, [&](std::span<const std::uint8_t> block) {
        streamed += block.size();
        return std::expected<void, std::string>{};
      });
      EXPECT_LE(streamed, std::uint64_t{1} << 24);
    }
  }
  return seen;
}

TEST(DamageSweep, OneChangedByteInAnyBlockNeverBreaksReading) {
  TestArchive archive;
  archive.add_item(item_nid(0), rich_message());
  archive.add_item(item_nid(1), {.subject = "plain"});
  const pst_writer::FileImage sound = archive.builder().build();

  const std::uint8_t values[] = {0x00, 0xFF, 0x7F, 0x80};
  std::size_t mutations = 0;
  for (const auto& [bid, place] : sound.layout().blocks) {
    if (place.cb == 0) continue;
    const std::size_t step = std::max<std::size_t>(1, place.cb / 24);
    for (std::size_t offset = 0; offset < place.cb; offset += step) {
      pst_writer::FileImage image = sound;
      const std::uint8_t value = values[(offset / step) % std::size(values)];
      image.patch_u8(place.ib + offset, value);
      image.refresh_block_checksum(bid);
      auto file = image.write_temp_file();
      ASSERT_TRUE(file) << file.error();
      auto source = ArchiveSource::open(file->path());
      if (!source) continue;
      (void)source->ipm_subtree_root();
      for (const std::uint32_t nid : source->item_ids()) {
        auto record = source->read_item(nid);
        if (record) walk(*source, *record, 0);
        (void)source->open_item_properties(nid);
      }
      for (const auto& [folder_nid, entry] : source->folders()) (void)source->open_contents_table(folder_nid);
      ++mutations;
    }
  }
  EXPECT_GT(mutations, 100u);
}

}  // namespace
}  // namespace archive
