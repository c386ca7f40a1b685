// inline_images.cpp - reading, recognising and encoding the referenced inline images.
#include "body/inline_images.hpp"

#include <fmt/format.h>

#include <variant>
#include <vector>

#include "archive/mime/body_encoding.hpp"
#include "archive/mime/content_id.hpp"

namespace service {
namespace {

// Turns referenced attachments into data URLs. For each file attachment whose normalised id is
// wanted, the recorded size is checked first, then the bytes are read under that bound, and their
// opening bytes choose the MIME type written into the URL. A referenced file that fails one of
// these steps is counted and skipped, so the remaining attachments still get their turn.
[[nodiscard]] bool begins_with(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view magic) noexcept {
  if (bytes.size() < at + magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    // Plain char may be signed: without the cast, 0x89 would compare as -119 against 137 and a PNG
    // would not match.
    if (bytes[at + i] != static_cast<std::uint8_t>(magic[i])) return false;
  }
  return true;
}

// The attachment's bytes, at most `size` of them; nothing when the read fails or delivers more.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> read_bounded(const archive::content::File& file,
                                                                    std::uint64_t size,
                                                                    const AttachmentStreamer& stream) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  const auto read =
      stream(file.data, [&bytes, size](std::span<const std::uint8_t> chunk) -> std::expected<void, std::string> {
        // The subtraction cannot wrap, since the buffer never grows past `size`. With size 10 and
        // 8 bytes held, a chunk of 3 exceeds the remaining 2 and is refused.
        if (chunk.size() > size - bytes.size()) return std::unexpected("more bytes than the attachment's size");
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        return {};
      });
  if (!read) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::string_view> recognise_image_type(std::span<const std::uint8_t> bytes) noexcept {
  if (begins_with(bytes, 0, "\x89PNG")) return "image/png";
  if (begins_with(bytes, 0, "\xFF\xD8\xFF")) return "image/jpeg";
  if (begins_with(bytes, 0, "GIF8")) return "image/gif";
  if (begins_with(bytes, 0, "BM")) return "image/bmp";
  if (bytes.size() >= 13 && begins_with(bytes, 0, "RIFF") && begins_with(bytes, 8, "WEBP")) return "image/webp";
  return std::nullopt;
}

InlineImages build_inline_images(const archive::MessageRecord& record, const std::set<std::string>& referenced,
                                 const AttachmentStreamer& stream) {
  InlineImages images;
  if (referenced.empty()) return images;
  std::uint64_t total = 0;
  for (const archive::Attachment& attachment : record.attachments) {
    const auto* file = std::get_if<archive::content::File>(&attachment.content);
    if (!attachment.content_id || file == nullptr) continue;
    std::string id = archive::normalize_content_id(*attachment.content_id);
    // Only embedded images occupy an id, so after a failed one a later attachment with the same id
    // is still tried.
    if (!referenced.contains(id) || images.map.contains(id)) continue;
    const std::uint64_t size = file->size;
    // This must precede the read, which reserves `size` bytes. At a total of 40,000,000 there
    // remain 1,943,040, so a 2,000,000-byte image is skipped while a later, smaller one may still
    // fit.
    if (size > MAX_INLINE_IMAGE_BYTES || size > MAX_INLINE_IMAGES_TOTAL - total) {
      ++images.not_shown;
      continue;
    }
    const auto bytes = read_bounded(*file, size, stream);
    const auto type = bytes ? recognise_image_type(*bytes) : std::nullopt;
    if (!type) {
      ++images.not_shown;
      continue;
    }
    total += size;
    images.map.emplace(std::move(id), fmt::format("data:{};base64,{}", *type, archive::write_base64(*bytes)));
  }
  return images;
}

}  // namespace service
