// held_bytes_test.cpp - what an item read whole is counted as holding: its bodies, transport
// headers and attachment bytes read with it, its embedded messages' as deep as they go, and
// nothing for attachments still in the archive.
#include "export/held_bytes.hpp"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace archive {
namespace {

MessageRecord with_bodies(std::size_t text, std::size_t html, std::size_t rtf, std::size_t headers) {
  MessageRecord item;
  if (text > 0) item.bodies.body = std::string(text, 't');
  if (html > 0) item.bodies.html = HtmlBytes{std::vector<std::uint8_t>(html, 'h'), 65001};
  if (rtf > 0) item.bodies.rtf_compressed = std::vector<std::uint8_t>(rtf, 'r');
  if (headers > 0) item.transport_headers = std::string(headers, 'x');
  return item;
}

Attachment attached(AttachmentContent content) {
  Attachment attachment;
  attachment.content = std::move(content);
  return attachment;
}

TEST(HeldBytes, CountsTheBodiesAndTheTransportHeaders) {
  const struct {
    std::size_t text, html, rtf, headers;
  } cases[] = {{0, 0, 0, 0}, {100, 0, 0, 0}, {0, 2000, 0, 0}, {0, 0, 300, 0}, {0, 0, 0, 40}, {5, 70, 900, 1100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.text << "/" << c.html << "/" << c.rtf << "/" << c.headers);
    EXPECT_EQ(held_bytes(with_bodies(c.text, c.html, c.rtf, c.headers)), c.text + c.html + c.rtf + c.headers);
  }
}

TEST(HeldBytes, CountsAttachmentBytesReadWithTheItemNotThoseLeftInTheArchive) {
  MessageRecord item = with_bodies(10, 0, 0, 0);
  item.attachments.push_back(attached(content::File{InMemory{std::vector<std::uint8_t>(500, 1)}, 500}));
  item.attachments.push_back(attached(content::File{NodeData{0x1234}, 1'000'000}));
  item.attachments.push_back(attached(content::OleObject{InMemory{std::vector<std::uint8_t>(70, 2)}, 70}));
  item.attachments.push_back(attached(content::OleObject{NodeData{0x5678}, 2'000'000}));
  item.attachments.push_back(attached(content::Missing{"gone"}));
  EXPECT_EQ(held_bytes(item), 10U + 500U + 70U);
}

TEST(HeldBytes, CountsEveryEmbeddedMessageAsDeepAsTheyGo) {
  // A chain of messages, each embedded in the one above, with a sibling at the top.
  constexpr std::size_t kDepth = 40;
  MessageRecord innermost = with_bodies(1, 0, 0, 0);
  for (std::size_t level = 1; level < kDepth; ++level) {
    MessageRecord outer = with_bodies(1, 0, 0, 0);
    outer.attachments.push_back(attached(content::EmbeddedMessage{Boxed<MessageRecord>(std::move(innermost))}));
    innermost = std::move(outer);
  }
  innermost.attachments.push_back(attached(content::EmbeddedMessage{Boxed<MessageRecord>(with_bodies(0, 1000, 0, 0))}));
  EXPECT_EQ(held_bytes(innermost), kDepth + 1000);
}

}  // namespace
}  // namespace archive
