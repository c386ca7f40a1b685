// archive_source_sample_test.cpp - the archive model over a real PST file made by the mail
// client, pinned after checking it by hand.
#include <gtest/gtest.h>

#include <variant>

#include "archive/hash/sha256.hpp"
#include "archive/source/archive_source.hpp"
#include "archive/source/body_selection.hpp"
#include "fixtures.hpp"

namespace archive {
namespace {

TEST(ArchiveSourceSample, FolderTreeAndItems) {
  QUILLMERE_REQUIRE_SAMPLE(path, "sample-large.pst");
  auto source = ArchiveSource::open(path);
  ASSERT_TRUE(source.has_value()) << source.error().to_string();

  // Totals for the whole file; the checks below tie them to single folders, and the seven items
  // turn out to lie in one folder.
  const SourceInfo info = source->info();
  EXPECT_EQ(info.format_label, "Unicode");
  EXPECT_EQ(info.crypt, "Permute");
  EXPECT_EQ(info.version, 23);
  EXPECT_FALSE(info.is_ost);
  EXPECT_TRUE(info.problems.empty());
  EXPECT_EQ(info.folder_count, 5u);
  EXPECT_EQ(info.item_count, 7u);
  EXPECT_EQ(info.associated_count, 0u);
  EXPECT_EQ(source->ipm_subtree_root(), 0x8022u);

  const FolderEntry* top = source->folder(0x8022);
  ASSERT_NE(top, nullptr);
  // The literal is split because a hex escape takes in every hex digit that follows. Written in
  // one piece, "\xA9" followed by "but" would read the b as part of the escape, and the e of "es"
  // would be swallowed the same way.
  EXPECT_EQ(top->display_name,
            "D\xC3\xA9"
            "but du fichier de donn\xC3\xA9"
            "es Outlook");
  // The figure stored with the folder, the item list and the rows of the contents table are
  // checked separately, and here they agree on 7.
  EXPECT_EQ(top->content_count, 7);
  const FolderEntry* deleted = source->folder(0x8062);
  ASSERT_NE(deleted, nullptr);
  EXPECT_EQ(deleted->path, (std::vector<std::string>{top->display_name, "\xC3\x89l\xC3\xA9ments supprim\xC3\xA9s"}));
  // Paths leave out the root itself, so its own path is empty and the path of the deleted items
  // folder has two parts.
  EXPECT_TRUE(source->folder(0x122)->path.empty());

  EXPECT_EQ(source->folder_item_ids(0x8022).size(), 7u);
  auto contents = source->open_contents_table(0x8022);
  ASSERT_TRUE(contents.has_value());
  // Two layers: the outer value tells whether the folder has a contents table at all, the inner
  // one whether that table could be opened.
  ASSERT_TRUE(contents->has_value()) << contents->error();
  EXPECT_EQ((*contents)->row_count(), 7u);
}

TEST(ArchiveSourceSample, ItemsReadWhole) {
  QUILLMERE_REQUIRE_SAMPLE(path, "sample-large.pst");
  auto source = ArchiveSource::open(path);
  ASSERT_TRUE(source.has_value());
  const auto ids = source->item_ids();
  ASSERT_EQ(ids.size(), 7u);
  for (const auto nid : ids) {
    auto record = source->read_item(nid);
    ASSERT_TRUE(record.has_value()) << record.error();
    EXPECT_TRUE(record->warnings.empty()) << nid;
    EXPECT_EQ(record->kind, ItemKind::Email);
    // One path part means that the item lies directly in the top folder.
    EXPECT_EQ(record->folder_path.size(), 1u);
  }

  auto first = source->read_item(0x200024);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->subject, "Re: Feature Generators");
  ASSERT_TRUE(first->sender.has_value());
  EXPECT_EQ(first->sender->name, "J\xC3\xB6rn Kottmann");
  EXPECT_EQ(first->sender->address, "kottmann@gmail.com");
  ASSERT_EQ(first->recipients.size(), 1u);
  EXPECT_EQ(first->recipients[0].recipient_type.kind, RecipientType::Kind::To);
  EXPECT_EQ(first->recipients[0].mailbox.address, "users@opennlp.apache.org");
  ASSERT_TRUE(first->bodies.body.has_value());
  // Length in bytes, not characters.
  EXPECT_EQ(first->bodies.body->size(), 554u);

  auto forwarded = source->read_item(0x2000E4);
  ASSERT_TRUE(forwarded.has_value());
  EXPECT_EQ(forwarded->subject, "FW: First email");
  ASSERT_EQ(forwarded->attachments.size(), 1u);
  const Attachment& attached = forwarded->attachments[0];
  EXPECT_EQ(attached.method.kind, AttachMethod::Kind::EmbeddedMessage);
  EXPECT_EQ(attached.display_name(), "First email");
  // get_if gives null when the variant holds another kind of content, so the ASSERT below must
  // come before any use of the pointer.
  const auto* embedded = std::get_if<content::EmbeddedMessage>(&attached.content);
  ASSERT_NE(embedded, nullptr);
  EXPECT_EQ(embedded->message->subject, "First email");
  // An embedded message has no place of its own in the folder tree: it carries the nid of the item
  // that contains it, a depth of 1 and an empty folder path.
  EXPECT_EQ(embedded->message->nid, 0x2000E4u);
  EXPECT_EQ(embedded->message->depth, 1u);
  EXPECT_TRUE(embedded->message->folder_path.empty());
}

TEST(ArchiveSourceSample, UnknownNidsAreRefused) {
  QUILLMERE_REQUIRE_SAMPLE(path, "sample-large.pst");
  auto source = ArchiveSource::open(path);
  ASSERT_TRUE(source.has_value());
  // In the PST format 0x21 is the message store's node, so the number is a well-known one and yet
  // names no item.
  auto store = source->read_item(0x21);
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error(), ReadError::not_present("item 0x21 is not in this archive"));
  // This call has no way to report an error and returns an empty path, while the next two return
  // an empty optional.
  EXPECT_TRUE(source->item_folder_path(0x21).empty());
  EXPECT_FALSE(source->item_folder(0x21).has_value());
  EXPECT_FALSE(source->open_contents_table(0x12345).has_value());
}

}  // namespace
}  // namespace archive

namespace archive {
namespace {

TEST(ArchiveSourceSample, EveryItemsBodiesAreChosen) {
  QUILLMERE_REQUIRE_SAMPLE(path, "sample-large.pst");
  auto source = ArchiveSource::open(path);
  ASSERT_TRUE(source.has_value());
  // Counts the messages with an HTML body, since the checks inside the branch would pass unnoticed
  // if no message had one.
  std::size_t with_html = 0;
  for (const auto nid : source->item_ids()) {
    auto record = source->read_item(nid);
    ASSERT_TRUE(record.has_value()) << record.error();
    const BodySelection chosen = select_body(record->bodies);
    EXPECT_TRUE(chosen.warnings.empty()) << nid;
    // Every item must offer plain text taken from its own body property; HTML is optional, but
    // when present it must come with a charset.
    ASSERT_TRUE(chosen.text.has_value()) << nid;
    EXPECT_EQ(chosen.text_origin, TextOrigin::PrBody);
    if (chosen.html) {
      ++with_html;
      EXPECT_EQ(chosen.html_origin, HtmlOrigin::PrHtml);
      EXPECT_FALSE(chosen.html_charset.empty());
    }
  }
  EXPECT_EQ(with_html, 2u);
}

}  // namespace
}  // namespace archive

namespace archive {
namespace {

TEST(ArchiveSourceSample, AttachedDocumentStreamsWhole) {
  QUILLMERE_REQUIRE_SAMPLE(path, "sample-large.pst");
  auto source = ArchiveSource::open(path);
  ASSERT_TRUE(source.has_value());
  auto forwarded = source->read_item(0x2000E4);
  ASSERT_TRUE(forwarded.has_value());
  // The document sits two levels down: item, embedded message, file. The pointers and references
  // taken from here on look into the record held by forwarded, so it has to stay alive until the
  // end of the test.
  const auto* embedded = std::get_if<content::EmbeddedMessage>(&forwarded->attachments.at(0).content);
  ASSERT_NE(embedded, nullptr);
  ASSERT_EQ(embedded->message->attachments.size(), 1u);
  const Attachment& document = embedded->message->attachments[0];
  const auto* file = std::get_if<content::File>(&document.content);
  ASSERT_NE(file, nullptr);

  Sha256 digest;
  std::uint64_t streamed = 0;
  std::size_t calls = 0;
  // Called once for each block in order. It hashes and counts without keeping the data, and
  // returns success each time so that streaming goes on.
  auto result = source->stream_attachment(file->data, [&](std::span<const std::uint8_t> block) {
    streamed += block.size();
    ++calls;
    digest.update(block);
    return std::expected<void, std::string>{};
  });
  ASSERT_TRUE(result.has_value()) << result.error();
  // The digest is closed only after the streaming result has been checked, so a broken read is
  // reported as such and not as a wrong hash.
  auto finished = digest.finish();
  ASSERT_TRUE(finished.has_value());
  // The size announced in the record has to match the bytes actually delivered.
  EXPECT_EQ(streamed, file->size);
  EXPECT_GT(calls, 1u);  // a data tree, handed over block by block
  // Checked by hand: the bytes form a .docx whose zip members all pass their CRCs.
  EXPECT_EQ(document.display_name(), "attachment.docx");
  EXPECT_EQ(streamed, 11862u);
  // The length alone would miss swapped or altered blocks; the hash fixes both content and order.
  EXPECT_EQ(to_hex(*finished), "0c87a742c970907d3b08c73e7834768abadd00fe4f4995a7dd98a206d4c494c0");
}

}  // namespace
}  // namespace archive
