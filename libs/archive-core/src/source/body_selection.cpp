// body_selection.cpp - the ordered rules that pick an item's HTML and text bodies.
#include "archive/source/body_selection.hpp"

#include <fmt/format.h>
#include <algorithm>

#include "archive/rtf/decompress_rtf.hpp"
#include "text/code_pages.hpp"
#include "text/encoding.hpp"

namespace archive {
namespace {

// Stored streams are often written with RAWSIZE counting the 12 header bytes after COMPSIZE.
constexpr std::uint64_t kStoredSizeSlack = 12;

// Pairs the decompressed RTF with what was read out of it, because the later steps use different
// halves: choose_html and choose_text take their strings from conversion, while keep_native_rtf
// hands bytes on as the RTF part.
struct DecodedRtf {
  std::vector<std::uint8_t> bytes;
  RtfConversion conversion;
};

// One '<' anywhere is enough, so plain text such as "a < b" counts as markup too. Empty bytes have
// none.
bool has_markup(std::span<const std::uint8_t> bytes) {
  return std::find(bytes.begin(), bytes.end(), std::uint8_t{'<'}) != bytes.end();
}

bool is_valid_utf8(std::span<const std::uint8_t> bytes) { return !text::decode(bytes, text::Encoding::Utf8).lossy; }

// Returns nullopt only when decompression fails, and the later steps then behave as if the item
// had no RTF. A size mismatch adds a warning but the bytes are still used.
std::optional<DecodedRtf> decode_rtf(std::span<const std::uint8_t> compressed, BodySelection& selection) {
  auto rtf = decompress_rtf(compressed);
  if (!rtf) {
    selection.warnings.push_back(fmt::format("RTF body could not be decompressed: {}", rtf.error().to_string()));
    return std::nullopt;
  }
  const std::uint64_t produced = rtf->bytes.size();
  // With 100 bytes produced, a stored stream may declare 100 or 112 without a warning. A stream
  // that is not stored gets no such allowance, so 112 declared against 100 produced is reported.
  const bool stored_with_header_counted = rtf->stored && rtf->declared_size == produced + kStoredSizeSlack;
  if (produced != rtf->declared_size && !stored_with_header_counted) {
    selection.warnings.push_back(
        fmt::format("compressed RTF produced {} bytes but its header declares {}; the RTF body may be incomplete",
                    produced, rtf->declared_size));
  }
  RtfConversion conversion = rtf_to_text(rtf->bytes);
  // Recorded as soon as the RTF is decoded, so rtf_kind is set even when neither body ends up
  // coming from the RTF.
  selection.rtf_kind = conversion.kind;
  return DecodedRtf{std::move(rtf->bytes), std::move(conversion)};
}

// PR_HTML wins if it has markup; otherwise HTML encapsulated in the RTF is used. When neither
// applies, selection.html stays empty, and choose_text depends on that to decide its own
// fallbacks.
void choose_html(const BodyParts& bodies, std::optional<DecodedRtf>& rtf, BodySelection& selection) {
  if (bodies.html && has_markup(bodies.html->bytes)) {
    const HtmlBytes& html = *bodies.html;
    selection.html = html.bytes;
    selection.html_origin = HtmlOrigin::PrHtml;
    const auto encoding = html.code_page ? text::encoding_for_code_page(*html.code_page) : std::nullopt;
    if (encoding) {
      selection.html_charset = std::string(text::encoding_name(*encoding));
    } else if (is_valid_utf8(html.bytes)) {
      // Reached when the code page is absent or unknown. Bytes that decode as UTF-8 without loss
      // settle the question, so no warning is added; only the windows-1252 fallback below warns.
      selection.html_charset = "UTF-8";
    } else {
      selection.html_charset = "windows-1252";
      const std::string code_page = html.code_page ? fmt::format("{}", *html.code_page) : "None";
      selection.warnings.push_back(fmt::format("HTML body code page {} unknown; declared as windows-1252", code_page));
    }
    return;
  }
  if (rtf && rtf->conversion.kind == RtfKind::EncapsulatedHtml) {
    // value() throws if the string is absent, so this relies on rtf_to_text filling html whenever
    // it reports EncapsulatedHtml.
    std::string recovered = std::move(rtf->conversion.html).value();
    selection.html = std::vector<std::uint8_t>(recovered.begin(), recovered.end());
    selection.html_charset = "UTF-8";
    selection.html_origin = HtmlOrigin::RtfEncapsulatedHtml;
    selection.conversions.emplace_back("HTML body de-encapsulated from compressed RTF");
  }
}

// The text body is a decoded string, unlike the HTML body, which keeps its raw bytes and a charset
// label. An absent or unknown code page falls back to UTF-8.
std::string decode_markup_free_html(const HtmlBytes& html) {
  const auto encoding = html.code_page ? text::encoding_for_code_page(*html.code_page) : std::nullopt;
  return text::decode_with_bom(html.bytes, encoding.value_or(text::Encoding::Utf8)).text;
}

// The RTF's text is moved out, not copied: nothing after this step reads it.
void choose_text(const BodyParts& bodies, std::optional<DecodedRtf>& rtf, BodySelection& selection) {
  const std::optional<RtfKind> kind = rtf ? std::optional(rtf->conversion.kind) : std::nullopt;
  // The order of these branches is the priority. A stored plain body beats anything derived, and
  // text converted from native RTF is used only when no HTML body was chosen, since the conversion
  // drops formatting.
  if (bodies.body) {
    selection.text = *bodies.body;
    selection.text_origin = TextOrigin::PrBody;
  } else if (kind == RtfKind::EncapsulatedText) {
    selection.text = std::move(rtf->conversion.text).value();
    selection.text_origin = TextOrigin::RtfEncapsulatedText;
    selection.conversions.emplace_back("plain-text body de-encapsulated from compressed RTF");
  } else if (kind == RtfKind::Native && !selection.html) {
    selection.text = std::move(rtf->conversion.text).value();
    selection.text_origin = TextOrigin::RtfConvertedToText;
    selection.conversions.emplace_back(
        "plain-text body converted from native RTF (formatting not carried; original RTF kept)");
  } else if (bodies.html && !selection.html) {
    // Reached only when PR_HTML has no markup: with markup it was chosen as the HTML body.
    selection.conversions.emplace_back("PR_HTML holds no markup; exported as plain text");
    selection.text = decode_markup_free_html(*bodies.html);
    selection.text_origin = TextOrigin::PrHtmlWithoutMarkup;
  }
}

// Reads only lost_features, which choose_html and choose_text leave in place when they move the
// strings out of the conversion. Entries starting with "RTF formatting" are not reported for
// recovered HTML.
void note_lost_html_features(const DecodedRtf& rtf, BodySelection& selection) {
  for (const auto& feature : rtf.conversion.lost_features) {
    if (feature.starts_with("RTF formatting")) continue;
    selection.warnings.push_back(
        fmt::format("RTF-encapsulated HTML contained {}, which the recovered HTML does not carry", feature));
  }
}

void keep_native_rtf(const BodyParts& bodies, DecodedRtf& rtf, BodySelection& selection) {
  const bool text_from_rtf = selection.text && selection.text_origin == TextOrigin::RtfConvertedToText;
  // PR_HTML, with or without markup, normally means the native RTF is dropped. The exception is
  // text converted from that RTF: for an item with markup-free PR_HTML, native RTF and no plain
  // body, the RTF is still kept.
  if (rtf.conversion.kind != RtfKind::Native || (bodies.html && !text_from_rtf)) return;
  for (const auto& feature : rtf.conversion.lost_features) {
    // Lost formatting is worth noting only if the text body came from this RTF; a stored plain
    // body lost nothing in conversion.
    if (feature == kLostFormatting && !text_from_rtf) continue;
    selection.conversions.push_back(fmt::format("not representable outside the kept RTF part: {}", feature));
  }
  selection.rtf = std::move(rtf.bytes);
}

}  // namespace

std::string_view to_string(TextOrigin origin) noexcept {
  switch (origin) {
    case TextOrigin::PrBody:
      return "PrBody";
    case TextOrigin::RtfEncapsulatedText:
      return "RtfEncapsulatedText";
    case TextOrigin::RtfConvertedToText:
      return "RtfConvertedToText";
    case TextOrigin::PrHtmlWithoutMarkup:
      return "PrHtmlWithoutMarkup";
  }
  // Reached only for a value outside the enumerators, which a cast can produce.
  return "PrBody";
}

std::string_view to_string(HtmlOrigin origin) noexcept {
  switch (origin) {
    case HtmlOrigin::PrHtml:
      return "PrHtml";
    case HtmlOrigin::RtfEncapsulatedHtml:
      return "RtfEncapsulatedHtml";
  }
  return "PrHtml";
}

// Decodes the RTF once and passes it through the steps in a fixed order. choose_html must run
// before choose_text, which tests selection.html, and keep_native_rtf must follow both, because it
// reads text_origin and then moves the RTF bytes away.
BodySelection select_body(const BodyParts& bodies) {
  BodySelection selection;
  std::optional<DecodedRtf> rtf;
  if (bodies.rtf_compressed) rtf = decode_rtf(*bodies.rtf_compressed, selection);

  choose_html(bodies, rtf, selection);
  choose_text(bodies, rtf, selection);
  if (rtf && selection.html && selection.html_origin == HtmlOrigin::RtfEncapsulatedHtml) {
    note_lost_html_features(*rtf, selection);
  }
  if (rtf) keep_native_rtf(bodies, *rtf, selection);
  return selection;
}

}  // namespace archive
