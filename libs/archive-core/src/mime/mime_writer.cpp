// mime_writer.cpp - leaf, multipart, raw and attached-message parts as bytes.
#include "archive/mime/mime_writer.hpp"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "archive/hash/hashing_writer.hpp"
#include "archive/hash/sha256.hpp"
#include "archive/mime/body_encoding.hpp"
#include "archive/mime/header_folding.hpp"
#include "mime/base64_lines.hpp"
#include "mime/part_scan.hpp"

namespace archive {
namespace {

using WriteResult = std::expected<void, WriteError>;

constexpr std::string_view kCrlf = "\r\n";

bool ends_with_lf(std::span<const std::uint8_t> bytes) { return !bytes.empty() && bytes.back() == '\n'; }
bool ends_with_crlf(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[bytes.size() - 2] == '\r' && bytes.back() == '\n';
}

bool has_8bit(const std::vector<std::uint8_t>& bytes) {
  return std::ranges::any_of(bytes, [](std::uint8_t byte) { return byte >= 0x80; });
}

std::variant<part_outcome::Written, part_outcome::Failed> measured(std::uint64_t bytes, Sha256& hasher) {
  auto digest = hasher.finish();
  if (!digest) return part_outcome::Failed{digest.error()};
  return part_outcome::Written{bytes, to_hex(*digest)};
}

// One write of a tree: the recursion behind write_mime_part once the tree's depth is known
// to be bounded.
class PartWriter {
 public:
  PartWriter(MimeWriteContext& context, AttachmentStreamer& source) : context_(context), source_(source) {}

  WriteResult write(const MimePart& part, ByteSink& out) {
    return std::visit([&](const auto& body) { return write_body(part, body, out); }, part.body);
  }

 private:
  static WriteResult write_encoding_line(ByteSink& out, std::string_view token) {
    if (auto done = out.write_all("Content-Transfer-Encoding: "); !done) return done;
    if (auto done = out.write_all(token); !done) return done;
    return out.write_all("\r\n\r\n");
  }

  void record(const std::optional<std::uint64_t>& record_index,
              std::variant<part_outcome::Written, part_outcome::Failed> result) {
    if (record_index) context_.outcomes.push_back(PartOutcome{*record_index, std::move(result)});
  }

  WriteResult write_body(const MimePart&, const part_body::Leaf& leaf, ByteSink& out) {
    if (auto done = out.write_all(leaf.headers); !done) return done;
    const auto* stream = std::get_if<leaf_content::Stream>(&leaf.content);
    // Streamed data can only go out as base64 lines; the line must say so whatever the leaf says.
    const TransferEncoding encoding = stream ? TransferEncoding::Base64 : leaf.encoding;
    if (auto done = write_encoding_line(out, transfer_encoding_token(encoding)); !done) return done;
    if (stream) return write_stream(leaf, *stream, out);
    const std::span<const std::uint8_t> bytes = held_bytes(leaf.content).value_or(std::span<const std::uint8_t>());
    if (leaf.encoding == TransferEncoding::Base64) {
      Base64LineWriter lines(out);
      if (auto done = lines.feed(bytes); !done) return done;
      if (auto done = lines.finish(); !done) return done;
    } else if (leaf.encoding == TransferEncoding::SevenBit || leaf.encoding == TransferEncoding::EightBit) {
      // Unencoded bytes go out as they stand, with the closing CR LF they may lack: the same
      // bytes `encode_body` gives, without copying the body first.
      if (auto done = out.write_all(bytes); !done) return done;
      if (!ends_with_crlf(bytes)) {
        if (auto done = out.write_all(kCrlf); !done) return done;
      }
      if (ends_with_lf(bytes)) {
        if (auto done = out.write_all(kCrlf); !done) return done;
      }
    } else {
      if (auto done = out.write_all(encode_body(leaf.encoding, bytes)); !done) return done;
      // The CR LF before the next delimiter belongs to the delimiter; this one keeps a body
      // that ends with a line end ending with one when it is read back.
      if (ends_with_lf(bytes)) {
        if (auto done = out.write_all(kCrlf); !done) return done;
      }
    }
    if (leaf.record_index) {
      Sha256 hasher;
      hasher.update(bytes);
      record(leaf.record_index, measured(bytes.size(), hasher));
    }
    return {};
  }

  WriteResult write_stream(const part_body::Leaf& leaf, const leaf_content::Stream& stream, ByteSink& out) {
    Sha256 hasher;
    std::uint64_t delivered = 0;
    Base64LineWriter lines(out);
    std::optional<WriteError> write_error;
    const ChunkSink sink = [&](std::span<const std::uint8_t> chunk) -> std::expected<void, std::string> {
      // After a failed write nothing more goes out, even if the streamer keeps delivering.
      if (write_error) return std::unexpected(write_error->message);
      hasher.update(chunk);
      delivered += chunk.size();
      if (auto done = lines.feed(chunk); !done) {
        write_error = done.error();
        return std::unexpected(write_error->message);
      }
      return {};
    };
    const auto streamed = source_.stream_attachment(stream.data, sink);
    if (write_error) return std::unexpected(*write_error);
    if (auto done = lines.finish(); !done) return done;

    if (!streamed) {
      record(leaf.record_index, part_outcome::Failed{streamed.error()});
    } else if (delivered != stream.data.declared_size) {
      record(leaf.record_index, part_outcome::Failed{fmt::format("read {} bytes, archive declares {}", delivered,
                                                                 stream.data.declared_size)});
    } else {
      record(leaf.record_index, measured(delivered, hasher));
    }
    return {};
  }

  WriteResult write_body(const MimePart& part, const part_body::Multipart& multipart, ByteSink& out) {
    context_.boundary_counter = detail::next_free_boundary_counter(part, context_.seed, context_.boundary_counter);
    const std::string boundary = format_boundary(context_.seed, context_.boundary_counter);
    const std::string parameter = fmt::format("boundary=\"{}\"", boundary);
    const std::string content_type =
        header_with_params("Content-Type", fmt::format("multipart/{}", multipart.subtype), std::span(&parameter, 1));
    if (auto done = out.write_all(content_type); !done) return done;
    if (auto done = out.write_all(multipart.headers); !done) return done;
    if (part_needs_8bit(part)) {
      if (auto done = out.write_all("Content-Transfer-Encoding: 8bit\r\n"); !done) return done;
    }
    if (auto done = out.write_all(kCrlf); !done) return done;
    const std::string delimiter = fmt::format("--{}\r\n", boundary);
    for (const MimePart& child : multipart.children) {
      if (auto done = out.write_all(delimiter); !done) return done;
      if (auto done = write(child, out); !done) return done;
    }
    return out.write_all(fmt::format("--{}--\r\n", boundary));
  }

  WriteResult write_body(const MimePart&, const part_body::Raw& raw, ByteSink& out) {
    if (auto done = out.write_all(raw.headers); !done) return done;
    if (auto done = write_encoding_line(out, has_8bit(raw.bytes) ? "8bit" : "7bit"); !done) return done;
    if (auto done = out.write_all(raw.bytes); !done) return done;
    return out.write_all(kCrlf);
  }

  WriteResult write_body(const MimePart& part, const part_body::Embedded& embedded, ByteSink& out) {
    if (auto done = out.write_all(embedded.headers); !done) return done;
    if (auto done = write_encoding_line(out, part_needs_8bit(part) ? "8bit" : "7bit"); !done) return done;
    HashingWriter nested(out);
    if (embedded.message) {
      if (auto done = nested.write_all(embedded.message->header_block); !done) return done;
      if (auto done = write(embedded.message->root, nested); !done) return done;
    }
    auto measured_message = std::move(nested).finish();
    if (!measured_message) return std::unexpected(measured_message.error());
    // The CR LF after the message precedes the next delimiter; it is not the message's.
    if (auto done = out.write_all(kCrlf); !done) return done;
    record(embedded.record_index, part_outcome::Written{measured_message->bytes, std::move(measured_message->sha256)});
    return {};
  }

  MimeWriteContext& context_;
  AttachmentStreamer& source_;
};

}  // namespace

std::expected<void, WriteError> write_mime_part(MimeWriteContext& context, const MimePart& part, ByteSink& writer,
                                                AttachmentStreamer& source) {
  if (detail::nesting_exceeds(part, kMaxPartNesting)) {
    return std::unexpected(WriteError{
        WriteErrorKind::Other, fmt::format("MIME part tree is nested more than {} levels deep", kMaxPartNesting)});
  }
  return PartWriter(context, source).write(part, writer);
}

}  // namespace archive
