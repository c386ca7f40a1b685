// body_parts.hpp - the raw body properties of one item, as read, before any body is chosen.
//
// Item reading fills a `BodyParts` from the item's property context without decoding or
// converting anything; `select_body` (body_selection.hpp) then decides which bodies to show.
//
//   archive::BodyParts parts;
//   parts.body = "Hello";
//   parts.html = archive::HtmlBytes{{'<', 'p', '>'}, 65001};
//   const archive::BodySelection chosen = archive::select_body(parts);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace archive {

/// PR_HTML as stored: the bytes (never empty) and the code page they are in, when known.
struct HtmlBytes {
  std::vector<std::uint8_t> bytes;
  /// PR_INTERNET_CPID for binary HTML, the item's code page for 8-bit HTML, 65001 for Unicode.
  std::optional<std::uint32_t> code_page;
  friend bool operator==(const HtmlBytes&, const HtmlBytes&) = default;
};

/// The body properties of one item, handed whole to body selection.
struct BodyParts {
  /// PR_BODY (0x1000), decoded; absent when the item has none or it is empty.
  std::optional<std::string> body;
  /// PR_HTML (0x1013).
  std::optional<HtmlBytes> html;
  /// PR_RTF_COMPRESSED (0x1009): the stored bytes, still compressed; absent when empty.
  std::optional<std::vector<std::uint8_t>> rtf_compressed;
  /// True exactly when `rtf_compressed` is present.
  bool has_rtf = false;
  /// PR_RTF_IN_SYNC (0x0E1F).
  std::optional<bool> rtf_in_sync;
  /// PR_NATIVE_BODY_INFO (0x1016).
  std::optional<std::int64_t> native_body;
  friend bool operator==(const BodyParts&, const BodyParts&) = default;
};

}  // namespace archive
