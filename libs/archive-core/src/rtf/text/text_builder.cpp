// text_builder.cpp - pending byte runs, characters and surrogate pairing.
#include "rtf/text/text_builder.hpp"

namespace archive::rtf {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

void TextBuilder::append_bytes(std::span<const std::uint8_t> bytes, pff::Encoding encoding) {
  if (bytes.empty()) return;
  if (!pending_.empty() && pending_encoding_ != encoding) flush_pending_bytes();
  pending_encoding_ = encoding;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void TextBuilder::append_byte(std::uint8_t byte, pff::Encoding encoding) {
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
  pff::Encoding encoding = pending_encoding_;
  if (const auto bom = pff::sniff_bom(run)) {
    encoding = bom->encoding;
    run = run.subspan(bom->length);
  }
  (void)pff::decode_append(run, encoding, output_);
  pending_.clear();
}

void TextBuilder::settle_high_surrogate() {
  if (!high_surrogate_) return;
  high_surrogate_.reset();
  append_code_point(kReplacement);
}

void TextBuilder::append_code_point(char32_t c) {
  if (c < 0x80) {
    output_.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    output_.push_back(static_cast<char>(0xC0 | (c >> 6)));
    output_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    output_.push_back(static_cast<char>(0xE0 | (c >> 12)));
    output_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    output_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    output_.push_back(static_cast<char>(0xF0 | (c >> 18)));
    output_.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    output_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    output_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace archive::rtf
