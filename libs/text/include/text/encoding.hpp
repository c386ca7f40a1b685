// encoding.hpp - the encodings of the WHATWG Encoding Standard and their decoders.
//
// Every encoding of the standard is here, named by its canonical name and found by any of its
// labels. Decoding follows the standard's decoders in "replacement" error mode: malformed input
// becomes U+FFFD and the result says that it did. A decoder never handles a byte-order mark by
// itself (a leading mark is decoded like any other bytes, e.g. to U+FEFF); `decode_with_bom`
// is the standard's "decode" hook, which lets a mark override the encoding. Output is UTF-8.
//
// Used for PST strings through code pages (code_pages.hpp) and for message bodies whose charset
// label names the encoding. All functions are pure and may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace text {

/// The encodings of the WHATWG Encoding Standard, in the order of its table of names and labels.
enum class Encoding : std::uint8_t {
  Utf8,
  // Legacy single-byte encodings.
  Ibm866,
  Iso8859_2,
  Iso8859_3,
  Iso8859_4,
  Iso8859_5,
  Iso8859_6,
  Iso8859_7,
  Iso8859_8,
  Iso8859_8I,
  Iso8859_10,
  Iso8859_13,
  Iso8859_14,
  Iso8859_15,
  Iso8859_16,
  Koi8R,
  Koi8U,
  Macintosh,
  Windows874,
  Windows1250,
  Windows1251,
  Windows1252,
  Windows1253,
  Windows1254,
  Windows1255,
  Windows1256,
  Windows1257,
  Windows1258,
  XMacCyrillic,
  // Legacy multi-byte Chinese (simplified).
  Gbk,
  Gb18030,
  // Legacy multi-byte Chinese (traditional).
  Big5,
  // Legacy multi-byte Japanese.
  EucJp,
  Iso2022Jp,
  ShiftJis,
  // Legacy multi-byte Korean.
  EucKr,
  // Legacy miscellaneous.
  Replacement,
  Utf16Be,
  Utf16Le,
  XUserDefined,
};

inline constexpr std::size_t kEncodingCount = 40;

/// The canonical name, as the standard spells it ("UTF-8", "windows-1252", "Shift_JIS", ...).
[[nodiscard]] std::string_view encoding_name(Encoding encoding) noexcept;

/// The standard's "get an encoding": the encoding whose label `label` is, after removing leading
/// and trailing ASCII white space (TAB, LF, FF, CR, SPACE) and comparing ASCII case-insensitively;
/// nothing when no label matches. Every label of the standard is known, including those of
/// replacement and x-user-defined.
[[nodiscard]] std::optional<Encoding> encoding_for_label(std::string_view label) noexcept;

/// True for the single-byte encodings (IBM866 ... x-mac-cyrillic, and x-user-defined).
[[nodiscard]] bool is_single_byte(Encoding encoding) noexcept;

/// Decoded text (UTF-8) and whether some input was malformed and replaced by U+FFFD.
struct DecodeResult {
  std::string text;
  bool lossy = false;
};

/// Decodes `bytes` with the encoding's decoder, no byte-order-mark handling, and appends the
/// UTF-8 result to `out`. Returns true when some input was malformed (lossy).
bool decode_append(std::span<const std::uint8_t> bytes, Encoding encoding, std::string& out);

/// Decodes `bytes` with the encoding's decoder, no byte-order-mark handling.
[[nodiscard]] DecodeResult decode(std::span<const std::uint8_t> bytes, Encoding encoding);
[[nodiscard]] DecodeResult decode(std::string_view bytes, Encoding encoding);

/// A byte-order mark found at the start of some bytes: the encoding it selects and its length.
struct BomMatch {
  Encoding encoding;
  std::size_t length;
};

/// The standard's "BOM sniff": EF BB BF gives UTF-8 (3 bytes), FE FF UTF-16BE and FF FE
/// UTF-16LE (2 bytes); nothing otherwise.
[[nodiscard]] std::optional<BomMatch> sniff_bom(std::span<const std::uint8_t> bytes) noexcept;

/// The standard's "decode": a byte-order mark, when present, overrides `fallback` and is removed;
/// the rest is decoded as by `decode`. (The decoding of an HTML body by its charset label.)
[[nodiscard]] DecodeResult decode_with_bom(std::span<const std::uint8_t> bytes, Encoding fallback);
[[nodiscard]] DecodeResult decode_with_bom(std::string_view bytes, Encoding fallback);

}  // namespace text
