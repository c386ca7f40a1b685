// render_message_body_test.cpp - which bodies are shown, with which labels and notes, and which
// inline images are embedded.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>

#include "service/body/render_message_body.hpp"

namespace {

using service::BodyKind;

// These tests build message records in memory, render them with service::render_message_body and
// check the resulting labels, notes, referenced ids and embedded images. html_message ties a
// content id to a block id and a declared size, while FakeStore holds the bytes by block id and
// logs the ids it is asked for. That log tells an image that was read and rejected from one that
// was never requested. Embedded images are counted by their data URIs in the rendered HTML. The
// last two tests call rtf_loss_notes and sniff_image_type directly and need no store.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

/// Attachment bytes by data block id, with a record of which were read.
struct FakeStore {
  std::map<std::uint64_t, std::vector<std::uint8_t>> data;
  std::vector<std::uint64_t> read;

  // The returned function captures `this`, so the store must outlive it and stay in place. The
  // block id is logged before the lookup, so a request for a block that does not exist shows up in
  // `read` too.
  service::AttachmentStream stream() {
    return [this](const archive::AttachmentData& where,
                  const archive::AttachmentSink& sink) -> std::expected<void, std::string> {
      const auto bid = std::get<archive::NodeData>(where).bid_data;
      read.push_back(bid);
      const auto found = data.find(bid);
      if (found == data.end()) return std::unexpected(std::string("no such block"));
      return sink(found->second);
    };
  }
};

// The size must be at least 4, because the signature is copied over the start of the buffer
// without a check.
std::vector<std::uint8_t> png(std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0);
  const std::uint8_t magic[] = {0x89, 'P', 'N', 'G'};
  std::copy(std::begin(magic), std::end(magic), bytes.begin());
  return bytes;
}

/// An HTML message with one file attachment per (content id, block id, declared size).
archive::MessageRecord html_message(std::string_view html,
                                    std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> files) {
  archive::MessageRecord message;
  message.bodies.html = archive::HtmlBytes{bytes_of(html), 65001};
  std::uint64_t index = 0;
  // The declared size is set apart from the stored bytes, so a test can let the two differ or
  // declare a block the store does not hold.
  for (auto& [cid, bid, size] : files) {
    archive::Attachment attachment;
    attachment.index = index++;
    attachment.content_id = cid;
    attachment.content = archive::content::File{archive::NodeData{bid}, size};
    message.attachments.push_back(std::move(attachment));
  }
  return message;
}

std::size_t embedded_images(const service::MessageBody& body) {
  std::size_t count = 0;
  // Searching again from one past the last hit finds each URI once, as the pattern cannot overlap
  // itself. Base64 text has no colon, so image data cannot add hits.
  for (std::size_t at = body.content.find("data:image/"); at != std::string::npos;
       at = body.content.find("data:image/", at + 1)) {
    ++count;
  }
  return count;
}

TEST(RenderMessageBody, PlainTextAlone) {
  archive::MessageRecord message;
  message.bodies.body = std::string("hello");
  FakeStore store;
  const auto rendered = service::render_message_body(message, store.stream());
  ASSERT_EQ(rendered.bodies.size(), 1U);
  EXPECT_EQ(rendered.bodies[0].kind, BodyKind::Plain);
  EXPECT_EQ(rendered.bodies[0].label, "Plain text");
  EXPECT_EQ(rendered.bodies[0].content, "hello");
  EXPECT_TRUE(rendered.bodies[0].notes.empty());
  EXPECT_TRUE(rendered.referenced_content_ids.empty());
}

TEST(RenderMessageBody, ImagesAtTheLimitsAndBeyond) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  FakeStore store;
  // Both images really are in the store, one exactly at the limit and one a byte above it. A
  // missing block can therefore not explain why the second is left out; the read log shows that
  // its declared size alone ruled it out.
  store.data[1] = png(service::MAX_INLINE_IMAGE_BYTES);
  store.data[2] = png(service::MAX_INLINE_IMAGE_BYTES + 1);
  const auto message =
      html_message("<img src=\"cid:a\"><img src=\"cid:b\">",
                   {{"a", 1, service::MAX_INLINE_IMAGE_BYTES}, {"b", 2, service::MAX_INLINE_IMAGE_BYTES + 1}});
  const auto rendered = service::render_message_body(message, store.stream());
  ASSERT_FALSE(rendered.bodies.empty());
  EXPECT_EQ(embedded_images(rendered.bodies[0]), 1U);
  ASSERT_EQ(rendered.bodies[0].notes.size(), 1U);
  EXPECT_EQ(rendered.bodies[0].notes[0],
            "1 inline image(s) are not shown here (too large, unreadable or not a common image format). They are "
            "listed with the attachments.");
  EXPECT_EQ(store.read, (std::vector<std::uint64_t>{1})) << "the oversized image is never read";

  FakeStore six;
  std::string html;
  std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>> files;
  for (std::uint64_t i = 1; i <= 6; ++i) {
    // Five images of 8 MiB make 40 MiB, and the sixth declares one byte more. Each is small enough
    // alone, so leaving out the sixth shows a limit on the sum. Its stored data is 4 bytes because
    // png() needs room for the signature.
    const std::uint64_t size = i <= 5 ? 8 * kMiB : 1;
    six.data[i] = png(i <= 5 ? 8 * kMiB : 4);
    files.emplace_back(fmt::format("img{}", i), i, size);
    html += fmt::format("<img src=\"cid:img{}\">", i);
  }
  const auto total = service::render_message_body(html_message(html, files), six.stream());
  EXPECT_EQ(embedded_images(total.bodies[0]), 5U);
  EXPECT_EQ(total.bodies[0].notes.size(), 1U);
}

TEST(RenderMessageBody, ImagesAreJudgedByTheirBytesAndMatchedByNormalisedIds) {
  FakeStore store;
  store.data[1] = bytes_of("%PDF-1.7 not an image");
  store.data[2] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 0};
  store.data[3] = png(8);
  store.data[4] = png(8);
  // `CID:IMAGE1.PART` and `<Image1.part>` differ in case and angle brackets, yet must meet as
  // `image1.part`. Block 5 is not in the store at all, since nothing in the HTML refers to it.
  auto message = html_message("<img src=\"cid:doc\"><img src=\"CID:IMAGE1.PART\"><img src=\"cid:dup\">",
                              {{"doc", 1, 21}, {"<Image1.part>", 2, 6}, {"dup", 3, 8}, {"dup", 4, 8}, {"unref", 5, 8}});
  // The PDF claims to be a PNG, so embedding it would show that the declared type was believed
  // over the bytes.
  message.attachments[0].mime_tag = "image/png";
  const auto rendered = service::render_message_body(message, store.stream());
  const auto& body = rendered.bodies[0];
  EXPECT_NE(body.content.find("data:image/jpeg;base64,"), std::string::npos);
  // The two are the JPEG and the first `dup`.
  EXPECT_EQ(embedded_images(body), 2U) << body.content;
  EXPECT_EQ(body.notes.size(), 1U) << "the PDF is not shown; the second 'dup' is neither shown nor counted";
  EXPECT_EQ(store.read, (std::vector<std::uint64_t>{1, 2, 3})) << "unreferenced and repeated ids are never read";
  EXPECT_TRUE(rendered.referenced_content_ids.contains("image1.part"));
}

TEST(RenderMessageBody, HtmlIsDecodedByLabelWithTheByteOrderMarkFirst) {
  archive::MessageRecord message;
  std::vector<std::uint8_t> utf16 = {0xFF, 0xFE};
  // Each character becomes a little-endian UTF-16 unit, low byte first, to match the mark FF FE.
  // So E9 turns into E9 00, which is U+00E9, and the rendered UTF-8 must hold it as C3 A9.
  for (const char c : std::string_view("<p>\xE9</p>")) {
    utf16.push_back(static_cast<std::uint8_t>(c));
    utf16.push_back(0);
  }
  message.bodies.html = archive::HtmlBytes{utf16, 1252};  // labelled windows-1252
  FakeStore store;
  const auto rendered = service::render_message_body(message, store.stream());
  ASSERT_EQ(rendered.bodies.size(), 1U);
  EXPECT_NE(rendered.bodies[0].content.find("\xC3\xA9"), std::string::npos) << rendered.bodies[0].content;
}

TEST(RenderMessageBody, RtfLossNotes) {
  const std::vector<std::string> conversions = {
      "not representable outside the kept RTF part: RTF formatting (fonts, colours, tables, layout)",
      "not representable outside the kept RTF part: 2 embedded pictures",
      "decoded the compressed RTF",
  };
  // The formatting entry is dropped although it has the same prefix, and the decoding entry is no
  // loss. What remains has its prefix replaced by "Not shown: " and gains a full stop.
  EXPECT_EQ(service::rtf_loss_notes(conversions), (std::vector<std::string>{"Not shown: 2 embedded pictures."}));
}

TEST(RenderMessageBody, ImageTypesByFirstBytes) {
  // The near misses fix the lengths needed: three of the four PNG bytes give no type, and a WebP
  // header of exactly 12 bytes gives none either, while the same header with one more byte does.
  const std::pair<std::vector<std::uint8_t>, std::optional<std::string_view>> cases[] = {
      {{0x89, 'P', 'N', 'G'}, "image/png"},
      {{0x89, 'P', 'N'}, std::nullopt},
      {{0xFF, 0xD8, 0xFF}, "image/jpeg"},
      {{'G', 'I', 'F', '8'}, "image/gif"},
      {{'B', 'M'}, "image/bmp"},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 0}, "image/webp"},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& [bytes, type] : cases) EXPECT_EQ(service::sniff_image_type(bytes), type);
}

}  // namespace
