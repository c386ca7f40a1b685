// body_selection.hpp - chooses the HTML and plain-text bodies of an item from its raw bodies.
//
// An item may store PR_BODY, PR_HTML and compressed RTF (itself native RTF or an encapsulated
// HTML or text body), any of them or all. `select_body` decides once, for every consumer (item
// view, search index, EML writer), which HTML and which text body to use, where each came from,
// whether the native RTF is worth keeping, and what the user should be told. It never fails:
// every problem is a warning, every derived body a conversion note.
//
//   const archive::BodySelection chosen = archive::select_body(record.bodies);
//   if (chosen.html) render(*chosen.html, chosen.html_charset);
//   else if (chosen.text) render_text(*chosen.text);
//   for (const auto& w : chosen.warnings) notices.push_back(w);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/rtf/rtf_to_text.hpp"
#include "archive/source/body_parts.hpp"

namespace archive {

/// Where the plain-text body came from, in this order of values.
enum class TextOrigin : std::uint8_t {
  PrBody,               // PR_BODY as stored
  RtfEncapsulatedText,  // de-encapsulated from RTF of kind EncapsulatedText
  RtfConvertedToText,   // extracted from native RTF
  PrHtmlWithoutMarkup,  // PR_HTML holding no "<", decoded as text
};

/// Where the HTML body came from, in this order of values.
enum class HtmlOrigin : std::uint8_t {
  PrHtml,               // PR_HTML as stored
  RtfEncapsulatedHtml,  // de-encapsulated from RTF of kind EncapsulatedHtml
};

/// The name of the value, e.g. "PrBody" (recorded by the EML writer).
[[nodiscard]] std::string_view to_string(TextOrigin origin) noexcept;
[[nodiscard]] std::string_view to_string(HtmlOrigin origin) noexcept;

/// The bodies chosen for one item.
struct BodySelection {
  /// How the chosen bodies were derived, in the order they were derived.
  std::vector<std::string> conversions;
  /// Problems met on the way.
  std::vector<std::string> warnings;
  std::optional<std::string> text;
  /// Meaningful when `text` is present.
  TextOrigin text_origin = TextOrigin::PrBody;
  /// The HTML body, undecoded.
  std::optional<std::vector<std::uint8_t>> html;
  /// The charset label of `html` ("UTF-8", "windows-1252", ...); meaningful when `html` is present.
  std::string html_charset;
  HtmlOrigin html_origin = HtmlOrigin::PrHtml;
  /// The decompressed native RTF, kept only when no other body carries what it holds.
  std::optional<std::vector<std::uint8_t>> rtf;
  /// The kind of the decompressed RTF; absent without compressed RTF or when it did not decode.
  std::optional<RtfKind> rtf_kind;
};

/// archive::select_body
///
/// Pure function of `bodies`; decompresses and converts the RTF at most once.
[[nodiscard]] BodySelection select_body(const BodyParts& bodies);

}  // namespace archive
