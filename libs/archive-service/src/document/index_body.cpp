// index_body.cpp - body choice, HTML decoding and the length cut of indexed bodies.
#include "document/index_body.hpp"

#include "archive/source/body_selection.hpp"
#include "document/html_to_text.hpp"
#include "text/encoding.hpp"
#include "text/utf8.hpp"

namespace service {

std::string decode_html_body(std::span<const std::uint8_t> bytes, std::string_view charset) {
  const text::Encoding labelled = text::encoding_for_label(charset).value_or(text::Encoding::Utf8);
  return text::decode_with_bom(bytes, labelled).text;
}

void cut_at_char_boundary(std::string& text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return;
  std::size_t cut = max_bytes;
  // The byte at `cut` is the first one dropped; while it continues a sequence, that sequence
  // started before the cut and must go too. A UTF-8 sequence has at most three continuation
  // bytes, and stepping back further on broken text would only lose more of it.
  for (int steps = 0; steps < 3 && cut > 0 && text::utf8::is_continuation_byte(text[cut]); ++steps) {
    --cut;
  }
  text.resize(cut);
}

std::string index_body_from(std::optional<std::string> text, const std::optional<std::vector<std::uint8_t>>& html,
                            std::string_view charset) {
  std::string body;
  if (text) {
    body = std::move(*text);
  } else if (html) {
    // The words past the cut are never kept, so the conversion may stop there.
    body = html_to_text_prefix(decode_html_body(*html, charset), kMaxIndexBodyBytes);
  }
  cut_at_char_boundary(body, kMaxIndexBodyBytes);
  return body;
}

std::string index_body_text(const archive::MessageRecord& item) {
  archive::BodySelection chosen = archive::select_body(item.bodies);
  return index_body_from(std::move(chosen.text), chosen.html, chosen.html_charset);
}

}  // namespace service
