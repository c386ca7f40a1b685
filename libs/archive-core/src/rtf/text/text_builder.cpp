// text_builder.cpp - pending byte runs, characters and surrogate pairing.
#include "rtf/text/text_builder.hpp"
#include "text/utf8.hpp"

namespace archive::rtf {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

void TextBuilder::append_bytes(std::span<const std::uint8_t> bytes, text::Encoding encoding) {
  if (bytes.empty()) return;
  if (!pending_.empty() && pending_encoding_ != encoding) flush_pending_bytes();
  pending_encoding_ = encoding;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void TextBuilder::append_byte(std::uint8_t byte, text::Encoding encoding) {
  append_bytes(std::span<const std::uint8_t>(&byte, 1), encoding);
}

void TextBuilder::append_char(char32_t character) {
  flush_pending_bytes();
  settle_high_surrogate();
  append_code_point(character);
}

void TextBuilder::append_line_break() {
  flush_pending_bytes();
  settle_high_surrogate();
  output_ += "\r\n";
}

void TextBuilder::append_unicode_unit(std::int64_t unit) {
  flush_pending_bytes();
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    settle_high_surrogate();
    high_surrogate_ = static_cast<char32_t>(unit);
    return;
  }
  if (unit >= 0xDC00 && unit <= 0xDFFF) {
    if (!high_surrogate_) {
      append_code_point(kReplacement);
      return;
    }
    const char32_t combined = 0x10000 + ((*high_surrogate_ - 0xD800) << 10) + (static_cast<char32_t>(unit) - 0xDC00);
    high_surrogate_.reset();
    append_code_point(combined);
    return;
  }
  settle_high_surrogate();
  append_code_point(unit < 0 || unit > 0x10FFFF ? kReplacement : static_cast<char32_t>(unit));
}

std::string TextBuilder::finish() && {
  flush_pending_bytes();
  settle_high_surrogate();
  return std::move(output_);
}

void TextBuilder::flush_pending_bytes() {
  if (pending_.empty()) return;
  settle_high_surrogate();
  std::span<const std::uint8_t> run(pending_);
  text::Encoding encoding = pending_encoding_;
  if (const auto bom = text::sniff_bom(run)) {
    encoding = bom->encoding;
    run = run.subspan(bom->length);
  }
  (void)text::decode_append(run, encoding, output_);
  pending_.clear();
}

void TextBuilder::settle_high_surrogate() {
  if (!high_surrogate_) return;
  high_surrogate_.reset();
  append_code_point(kReplacement);
}

void TextBuilder::append_code_point(char32_t c) { text::utf8::append(output_, c); }

}  // namespace archive::rtf
