// rtf_to_text.cpp - classifies an RTF body and runs the converter over its tokens.
#include "archive/rtf/rtf_to_text.hpp"

#include "rtf/text/rtf_classification.hpp"
#include "rtf/text/rtf_converter.hpp"
#include "rtf/text/rtf_tokenizer.hpp"

namespace archive {
namespace {

// Paragraph marks at the end of a text body are layout, not content.
void trim_trailing_line_breaks(std::string& text) {
  while (text.size() >= 2 && text[text.size() - 2] == '\r' && text.back() == '\n') text.resize(text.size() - 2);
}

}  // namespace

std::string_view to_string(RtfKind kind) noexcept {
  switch (kind) {
    case RtfKind::EncapsulatedHtml:
      return "EncapsulatedHtml";
    case RtfKind::EncapsulatedText:
      return "EncapsulatedText";
    case RtfKind::Native:
      return "Native";
  }
  return "Native";
}

RtfConversion rtf_to_text(std::span<const std::uint8_t> rtf) {
  auto facts = rtf::classify_rtf(rtf);
  const bool html_mode = facts.kind == RtfKind::EncapsulatedHtml;

  rtf::RtfConverter converter(html_mode);
  rtf::RtfTokenizer tokens(rtf);
  for (auto token = tokens.next_rtf_token(); token.type != rtf::TokenType::End; token = tokens.next_rtf_token()) {
    converter.handle(token);
  }
  std::string output = std::move(converter).finish();

  RtfConversion conversion;
  conversion.lost_features = std::move(facts.lost_features);
  conversion.kind = facts.kind;
  if (html_mode) {
    conversion.html = std::move(output);
  } else {
    trim_trailing_line_breaks(output);
    conversion.text = std::move(output);
  }
  return conversion;
}

}  // namespace archive
