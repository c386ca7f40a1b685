// eml_test_support.cpp - helpers shared by the EML tests.
#include "eml_test_support.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "archive/export/eml/build_eml_tree.hpp"
#include "archive/hash/sha256.hpp"
#include "pff/overloaded.hpp"

namespace archive::eml_testing {

std::string sha256_of(std::span<const std::uint8_t> bytes) { return sha256_hex(bytes).value(); }

std::expected<void, std::string> MemoryStreamer::stream_attachment(const AttachmentDataRef& data,
                                                                   const ChunkSink& sink) {
  requested.push_back(data);
  const auto found = nodes.find(data.data_block_id);
  if (found == nodes.end())
    return std::unexpected(fmt::format("block 0x{:X} is not in the archive", data.data_block_id));
  const Node& node = found->second;
  const std::size_t total = std::min(node.bytes.size(), node.deliver_only.value_or(node.bytes.size()));
  for (std::size_t at = 0; at < total; at += chunk_size) {
    const std::size_t length = std::min(chunk_size, total - at);
    if (auto taken = sink(std::span(node.bytes).subspan(at, length)); !taken) return taken;
  }
  if (node.fail_with) return std::unexpected(*node.fail_with);
  return {};
}

MessageRecord simple_item(std::uint32_t nid) {
  MessageRecord item;
  item.nid = nid;
  item.message_class = "IPM.Note";
  item.subject = "Quarterly figures";
  item.sender = Address{.name = "Ann Example", .address = "ann@example.com"};
  item.recipients.push_back(Recipient{.recipient_type = RecipientType{RecipientType::Kind::To, 1},
                                      .mailbox = Address{.name = "Bob", .address = "bob@example.com"}});
  item.submit_time = 133000000000000000ULL;
  item.bodies.body = "Hello Bob,\nthe figures are attached.\n";
  return item;
}

Attachment file_attachment(std::uint64_t index, std::optional<std::string> name, std::vector<std::uint8_t> bytes) {
  Attachment attachment;
  attachment.index = index;
  attachment.method = AttachMethod::from_stored(1);
  const std::uint64_t size = bytes.size();
  attachment.content = content::File{InMemory{std::move(bytes)}, size};
  attachment.long_filename = std::move(name);
  return attachment;
}

namespace {

std::string content_type_of(std::string_view headers) {
  constexpr std::string_view prefix = "Content-Type: ";
  if (!headers.starts_with(prefix)) return "?";
  headers.remove_prefix(prefix.size());
  return std::string(headers.substr(0, headers.find_first_of(";\r")));
}

}  // namespace

std::string_view part_headers(const MimePart& part) {
  return std::visit(pff::overloaded{
                        [](const part_body::Leaf& leaf) -> std::string_view { return leaf.headers; },
                        [](const part_body::Multipart& multi) -> std::string_view { return multi.headers; },
                        [](const part_body::Raw& raw) -> std::string_view { return raw.headers; },
                        [](const part_body::Embedded& embedded) -> std::string_view { return embedded.headers; },
                    },
                    part.body);
}

std::string describe(const MimePart& part) {
  return std::visit(pff::overloaded{
                        [](const part_body::Leaf& leaf) { return content_type_of(leaf.headers); },
                        [](const part_body::Raw& raw) { return "raw " + content_type_of(raw.headers); },
                        [](const part_body::Multipart& multi) {
                          std::vector<std::string> children;
                          for (const MimePart& child : multi.children) children.push_back(describe(child));
                          return fmt::format("{}({})", multi.subtype, fmt::join(children, ","));
                        },
                        [](const part_body::Embedded& embedded) {
                          return fmt::format("message/rfc822[{}]",
                                             embedded.message ? describe(embedded.message->root) : "");
                        },
                    },
                    part.body);
}

const MimePart* find_part(const MimePart& root, std::string_view content_type) {
  if (const auto* multi = std::get_if<part_body::Multipart>(&root.body)) {
    for (const MimePart& child : multi->children) {
      if (const MimePart* found = find_part(child, content_type)) return found;
    }
    return nullptr;
  }
  return content_type_of(part_headers(root)) == content_type ? &root : nullptr;
}

Attachment node_attachment(std::uint64_t index, std::string name, std::uint64_t bid, std::uint64_t size) {
  Attachment attachment;
  attachment.index = index;
  attachment.method = AttachMethod::from_stored(1);
  attachment.content = content::File{NodeData{bid}, size};
  attachment.long_filename = std::move(name);
  return attachment;
}

BuiltEml build(const MessageRecord& item, MemoryStreamer& streamer) {
  BuiltEml built;
  built.message = build_eml_tree(item, built.report, {}, streamer);
  return built;
}

BuiltEml build(const MessageRecord& item) {
  MemoryStreamer streamer;
  return build(item, streamer);
}

}  // namespace archive::eml_testing
