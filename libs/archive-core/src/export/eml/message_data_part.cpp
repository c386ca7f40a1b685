// message_data_part.cpp - reading message/* and multipart/* data and choosing how it is written.
#include "export/eml/message_data_part.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "archive/export/eml/octet_stream_headers.hpp"
#include "archive/hash/sha256.hpp"
#include "archive/mime/body_encoding.hpp"
#include "export/eml/line_checks.hpp"
#include "export/eml/own_header_section.hpp"

namespace archive::eml_detail {
namespace {

// Reads the whole data, never past what the archive declares, so a damaged data tree cannot
// make the buffer grow beyond the size checked against the read limit.
std::expected<std::vector<std::uint8_t>, std::string> read_whole(const AttachmentData& data,
                                                                 std::uint64_t declared_size,
                                                                 AttachmentStreamer& streamer) {
  if (const auto* held = std::get_if<InMemory>(&data)) return held->bytes;
  const auto& node = std::get<NodeData>(data);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(declared_size));
  auto streamed = streamer.stream_attachment(
      data_reference(AttachmentDataKind::FileData, node, declared_size),
      [&bytes, declared_size](std::span<const std::uint8_t> chunk) -> std::expected<void, std::string> {
        if (chunk.size() > declared_size - bytes.size()) {
          return std::unexpected(fmt::format("data is longer than the {} bytes the archive declares", declared_size));
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        return {};
      });
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  // The declared size may be far larger than what arrived; the part keeps this buffer, so it
  // must not keep the reservation too, or a few such attachments would hold gigabytes.
  bytes.shrink_to_fit();
  return bytes;
}

bool holds_nul(std::span<const std::uint8_t> bytes) {
  return std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) != bytes.end();
}

MimePart raw_part(std::string headers, std::vector<std::uint8_t> bytes) {
  return MimePart{part_body::Raw{.headers = std::move(headers), .bytes = std::move(bytes)}};
}

std::optional<std::string_view> name_view(const std::optional<std::string>& name) {
  return name ? std::optional<std::string_view>(*name) : std::nullopt;
}

}  // namespace

AttachmentDataRef data_reference(AttachmentDataKind kind, const NodeData& node, std::uint64_t declared_size) noexcept {
  return AttachmentDataRef{.kind = kind, .data_block_id = node.bid_data, .declared_size = declared_size};
}

MimePart base64_leaf(std::optional<std::uint64_t> record_index, std::string headers, const AttachmentData& data,
                     AttachmentDataKind kind, std::uint64_t declared_size) {
  LeafContent content = leaf_content::Bytes{};
  if (const auto* held = std::get_if<InMemory>(&data)) {
    content = leaf_content::Bytes{held->bytes};
  } else {
    content = leaf_content::Stream{data_reference(kind, std::get<NodeData>(data), declared_size)};
  }
  return MimePart{part_body::Leaf{.record_index = record_index,
                                  .headers = std::move(headers),
                                  .content = std::move(content),
                                  .encoding = TransferEncoding::Base64}};
}

MessageDataPart build_message_data_part(MessageData input, AttachmentRecord& record, EmlReport& report,
                                        AttachmentStreamer& streamer) {
  const std::uint64_t record_index = report.attachments.size();
  if (input.declared_size >= kMessageDataReadLimit) {
    report.notes.push_back(
        fmt::format("{} attachment larger than {} MB written as application/octet-stream", input.content_type, 64));
    record.outcome = AttachmentOutcome::Converted;
    record.detail =
        fmt::format("declared {}; written as application/octet-stream (too large to inline)", input.content_type);
    record.bytes = input.declared_size;
    return {base64_leaf(record_index, octet_stream_headers(name_view(input.name), name_view(input.name)), input.data,
                        AttachmentDataKind::FileData, input.declared_size),
            false};
  }

  auto read = read_whole(input.data, input.declared_size, streamer);
  if (!read) {
    record.outcome = AttachmentOutcome::Failed;
    record.detail = fmt::format("attachment data could not be read: {}", read.error());
    record.bytes = input.declared_size;
    return {};
  }
  std::vector<std::uint8_t> bytes = std::move(*read);
  record.bytes = bytes.size();
  if (auto digest = sha256_hex(bytes)) record.sha256 = std::move(*digest);

  const auto opaque = [&](std::string note) -> MessageDataPart {
    report.notes.push_back(std::move(note));
    record.outcome = AttachmentOutcome::Converted;
    record.detail = fmt::format("declared {}; written as application/octet-stream", input.content_type);
    return {MimePart{part_body::Leaf{.record_index = std::nullopt,
                                     .headers = octet_stream_headers(name_view(input.name), name_view(input.name)),
                                     .content = leaf_content::Bytes{std::move(bytes)},
                                     .encoding = TransferEncoding::Base64}},
            false};
  };

  const bool nul = holds_nul(bytes);
  const bool clean = !nul && has_only_crlf_line_ends(bytes) && lines_shorter_than(bytes, kMaxLineWithCr);
  std::optional<std::vector<std::uint8_t>> normalised;
  if (!nul && !clean) {
    normalised = normalize_crlf(bytes);
    if (!lines_shorter_than(*normalised, kMaxLineWithCr)) normalised.reset();
  }
  if (!clean && !normalised) {
    return opaque(fmt::format(
        "{} attachment with binary content written as application/octet-stream (message/* cannot be base64)",
        input.content_type));
  }

  // Multipart data is readable only with its own header section and boundary; with them it is
  // the whole part, its own headers standing for the builder's.
  std::string headers = std::move(input.headers);
  std::size_t body_start = 0;
  if (input.content_type.starts_with("multipart/")) {
    auto own = own_multipart_header_section(clean ? std::span(bytes) : std::span(*normalised));
    if (!own) {
      return opaque(
          fmt::format("{} attachment without its own header section and boundary written as application/octet-stream",
                      input.content_type));
    }
    headers = std::move(own->headers);
    body_start = own->body_start;
  }
  std::vector<std::uint8_t> written = clean ? std::move(bytes) : std::move(*normalised);
  written.erase(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(body_start));
  if (clean) {
    record.outcome = AttachmentOutcome::Exact;
    if (!input.name) record.detail = "source attachment has no file name";
    return {raw_part(std::move(headers), std::move(written)), true};
  }
  report.notes.push_back(
      fmt::format("{} attachment line endings normalised to CRLF (required for message/* parts)", input.content_type));
  record.outcome = AttachmentOutcome::Converted;
  record.detail = "line endings normalised to CRLF";
  return {raw_part(std::move(headers), std::move(written)), false};
}

}  // namespace archive::eml_detail
