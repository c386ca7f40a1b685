// inline_images.cpp - reading, recognising and encoding the inline images of one body.
#include "body/inline_images.hpp"

#include <fmt/format.h>

#include "archive/mime/base64.hpp"
#include "archive/mime/content_id.hpp"

namespace service {
namespace {

/// The attachment's bytes, read whole when they stay within the declared size; nothing when the
/// read fails or delivers more than it declared.
std::optional<std::vector<std::uint8_t>> read_declared(const archive::content::File& file,
                                                       const AttachmentStream& stream) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(file.size));
  const auto streamed = stream(file.data, [&](std::span<const std::uint8_t> chunk) -> std::expected<void, std::string> {
    if (chunk.size() > file.size - bytes.size()) return std::unexpected(std::string("more bytes than declared"));
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    return {};
  });
  if (!streamed) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<std::string_view> sniff_image_type(std::span<const std::uint8_t> bytes) noexcept {
  auto starts = [&](std::string_view magic, std::size_t at = 0) {
    if (bytes.size() < at + magic.size()) return false;
    for (std::size_t i = 0; i < magic.size(); ++i) {
      if (bytes[at + i] != static_cast<std::uint8_t>(magic[i])) return false;
    }
    return true;
  };
  if (starts("\x89PNG")) return "image/png";
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("GIF8")) return "image/gif";
  if (starts("BM")) return "image/bmp";
  if (bytes.size() >= 13 && starts("RIFF") && starts("WEBP", 8)) return "image/webp";
  return std::nullopt;
}

InlineImages collect_inline_images(const archive::MessageRecord& message,
                                   const std::set<std::string, std::less<>>& referenced,
                                   const AttachmentStream& stream) {
  InlineImages images;
  if (referenced.empty()) return images;
  std::uint64_t total = 0;
  for (const auto& attachment : message.attachments) {
    const auto* file = std::get_if<archive::content::File>(&attachment.content);
    if (!attachment.content_id || file == nullptr) continue;
    std::string key = archive::normalize_content_id(*attachment.content_id);
    if (!referenced.contains(key) || images.map.contains(key)) continue;
    if (file->size > MAX_INLINE_IMAGE_BYTES || total + file->size > MAX_INLINE_IMAGES_TOTAL) {
      ++images.not_shown;
      continue;
    }
    const auto bytes = read_declared(*file, stream);
    const auto type = bytes ? sniff_image_type(*bytes) : std::nullopt;
    if (!type) {
      ++images.not_shown;
      continue;
    }
    total += file->size;
    images.map.emplace(std::move(key), fmt::format("data:{};base64,{}", *type, archive::base64::encode(*bytes)));
  }
  return images;
}

}  // namespace service
