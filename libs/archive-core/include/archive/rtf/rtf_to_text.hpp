// rtf_to_text.hpp - recovers a body from the RTF of a compressed-RTF property.
//
// Outlook stores three kinds of RTF body. One encapsulates an HTML body (the RTF carries the
// original tags in `\*\htmltag` groups and wraps RTF-only renderings in `\htmlrtf` ... `\htmlrtf0`);
// one encapsulates a plain-text body (`\fromtext`); the rest is native RTF, of which only the
// visible text can be kept. `rtf_to_text` tells them apart from the first 512 bytes, rebuilds the
// HTML or the text, and names the kinds of content that no such conversion carries.
//
// It never fails: malformed RTF yields whatever text it holds, unknown control words are ignored,
// undecodable bytes become U+FFFD. Nesting deeper than `kMaxRtfGroupDepth` is still read, but
// formatting changes made that deep are not undone group by group.
//
//   const archive::RtfConversion conversion = archive::rtf_to_text(decompressed.bytes);
//   if (conversion.kind == archive::RtfKind::EncapsulatedHtml) show_html(*conversion.html);
//   else show_text(*conversion.text);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace archive {

/// What an RTF body holds, in this order of values.
enum class RtfKind : std::uint8_t {
  EncapsulatedHtml,  // "\fromhtml1" within the first 512 bytes
  EncapsulatedText,  // "\fromtext" within the first 512 bytes
  Native,            // anything else
};

/// The name of the kind, as written: "EncapsulatedHtml", "EncapsulatedText" or "Native".
[[nodiscard]] std::string_view to_string(RtfKind kind) noexcept;

/// Names of content a conversion cannot carry, in the order they are listed.
inline constexpr std::string_view kLostPictures = "embedded pictures (\\pict)";
inline constexpr std::string_view kLostOleObjects = "embedded OLE objects";
inline constexpr std::string_view kLostFormatting = "RTF formatting (fonts, colours, tables, layout)";

/// Groups nested deeper than this share the state of the deepest tracked group.
inline constexpr std::size_t kMaxRtfGroupDepth = 4096;

/// The body recovered from an RTF stream.
struct RtfConversion {
  /// Each of kLostPictures, kLostOleObjects, kLostFormatting at most once, in that order.
  std::vector<std::string> lost_features;
  /// The rebuilt HTML (UTF-8); present exactly when `kind` is EncapsulatedHtml.
  std::optional<std::string> html;
  /// The text (UTF-8); present exactly when `kind` is not EncapsulatedHtml. Trailing line
  /// breaks are removed.
  std::optional<std::string> text;
  RtfKind kind = RtfKind::Native;
};

/// archive::rtf_to_text
///
/// Converts RTF bytes (as `decompress_rtf` returns them) in one pass. Pure; never fails.
[[nodiscard]] RtfConversion rtf_to_text(std::span<const std::uint8_t> rtf);

}  // namespace archive
