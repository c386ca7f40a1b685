// index_body.hpp - the body text of an item as the full-text index stores it.
//
// The index takes the item's chosen plain-text body when it has one, else the words of its
// chosen HTML body, and keeps at most `kMaxIndexBodyBytes` of it, so that no full-text row and no
// batch of documents grows with the size of a message.
//
//   const std::string body = service::index_body_text(record);  // at most 65536 bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/source/message_record.hpp"

namespace service {

/// The most bytes of body text indexed per item.
inline constexpr std::size_t kMaxIndexBodyBytes = 65536;

/// service::index_body_text
///
/// The item's body for the index: `select_body` picks the bodies; its text body when present,
/// else `html_to_text` of its HTML body decoded by `decode_html_body`, else the empty text; cut
/// by `cut_at_char_boundary` to `kMaxIndexBodyBytes`. Never fails.
[[nodiscard]] std::string index_body_text(const archive::MessageRecord& item);

/// The same choice made from bodies already selected: `text` when present, else the words of
/// `html` (bytes in the charset labelled `charset`), else empty; at most `kMaxIndexBodyBytes`.
[[nodiscard]] std::string index_body_from(std::optional<std::string> text,
                                          const std::optional<std::vector<std::uint8_t>>& html,
                                          std::string_view charset);

/// Decodes HTML body bytes to UTF-8 text. The encoding is the one that `charset` names as a
/// WHATWG Encoding Standard label (ASCII case and surrounding white space ignored), UTF-8 when it
/// names none; a leading byte-order mark (EF BB BF, else FF FE or FE FF) overrides it and is
/// dropped. Malformed input becomes U+FFFD. Never fails.
[[nodiscard]] std::string decode_html_body(std::span<const std::uint8_t> bytes, std::string_view charset);

/// Shortens `text` to its longest prefix of at most `max_bytes` bytes that does not end inside
/// a UTF-8 sequence. Leaves shorter texts alone.
void cut_at_char_boundary(std::string& text, std::size_t max_bytes);

}  // namespace service
