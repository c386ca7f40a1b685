// code_pages.cpp - Windows code pages, 8-bit PST strings and UTF-16LE PST strings.
#include "text/code_pages.hpp"

#include <utility>

namespace text {

std::optional<Encoding> lookup_code_page(std::uint16_t code_page) noexcept {
  switch (code_page) {
    case 866:
      return Encoding::Ibm866;
    case 874:
    case 28601:
      return Encoding::Windows874;
    case 932:
      return Encoding::ShiftJis;
    case 936:
    case 20936:
    case 51936:
      return Encoding::Gbk;
    case 949:
    case 20949:
    case 51949:
      return Encoding::EucKr;
    case 950:
    case 951:
      return Encoding::Big5;
    case 1200:
    case 21010:
      return Encoding::Utf16Le;
    case 1201:
      return Encoding::Utf16Be;
    case 1250:
      return Encoding::Windows1250;
    case 1251:
      return Encoding::Windows1251;
    case 1252:
    case 28591:
      return Encoding::Windows1252;
    case 1253:
      return Encoding::Windows1253;
    case 1254:
    case 28599:
      return Encoding::Windows1254;
    case 1255:
      return Encoding::Windows1255;
    case 1256:
      return Encoding::Windows1256;
    case 1257:
      return Encoding::Windows1257;
    case 1258:
      return Encoding::Windows1258;
    case 10000:
      return Encoding::Macintosh;
    case 10007:
    case 10017:
      return Encoding::XMacCyrillic;
    case 20866:
      return Encoding::Koi8R;
    case 20932:
      return Encoding::EucJp;
    case 21866:
      return Encoding::Koi8U;
    case 28592:
      return Encoding::Iso8859_2;
    case 28593:
      return Encoding::Iso8859_3;
    case 28594:
      return Encoding::Iso8859_4;
    case 28595:
      return Encoding::Iso8859_5;
    case 28596:
      return Encoding::Iso8859_6;
    case 28597:
      return Encoding::Iso8859_7;
    case 28598:
      return Encoding::Iso8859_8;
    case 28600:
      return Encoding::Iso8859_10;
    case 28603:
      return Encoding::Iso8859_13;
    case 28604:
      return Encoding::Iso8859_14;
    case 28605:
      return Encoding::Iso8859_15;
    case 28606:
      return Encoding::Iso8859_16;
    case 38598:
      return Encoding::Iso8859_8I;
    case 50220:
    case 50221:
    case 50222:
      return Encoding::Iso2022Jp;
    case 50225:
    case 50227:
    case 52936:
      return Encoding::Replacement;
    case 54936:
      return Encoding::Gb18030;
    case 65001:
      return Encoding::Utf8;
    default:
      return std::nullopt;
  }
}

std::optional<Encoding> encoding_for_code_page(std::uint32_t code_page) noexcept {
  switch (code_page) {
    case 1200:
      return Encoding::Utf16Le;
    case 20127:
      return Encoding::Windows1252;
    case 65001:
      return Encoding::Utf8;
    default:
      break;
  }
  if (code_page > 0xFFFF) return std::nullopt;
  return lookup_code_page(static_cast<std::uint16_t>(code_page));
}

namespace {

bool is_utf16(Encoding encoding) noexcept { return encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be; }

/// `bytes` without its trailing zero bytes.
std::span<const std::uint8_t> trim_zero_bytes(std::span<const std::uint8_t> bytes) noexcept {
  std::size_t size = bytes.size();
  while (size > 0 && bytes[size - 1] == 0) --size;
  return bytes.first(size);
}

/// `bytes` without its trailing zero code units (two bytes each, counted from the start). A lone
/// last byte that is zero is taken for the remains of a zero unit (a one-byte terminator after
/// UTF-16 text) and goes too; a lone non-zero byte stays, for the decoder to report.
std::span<const std::uint8_t> trim_zero_units(std::span<const std::uint8_t> bytes) noexcept {
  std::size_t size = bytes.size();
  if (size % 2 == 1 && bytes[size - 1] == 0) --size;
  if (size % 2 == 1) return bytes.first(size);
  while (size >= 2 && bytes[size - 1] == 0 && bytes[size - 2] == 0) size -= 2;
  return bytes.first(size);
}

}  // namespace

namespace {

/// What a stored 8-bit string in `code_page` is decoded as: the encoding (a byte-order mark's,
/// else the code page's, else windows-1252), the reported code page and whether it fell back,
/// and the bytes after the mark.
struct EightBitPlan {
  Encoding encoding = Encoding::Windows1252;
  std::uint32_t code_page = 1252;
  bool fell_back = false;
  std::size_t mark_length = 0;
};

EightBitPlan plan_8bit(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> code_page) noexcept {
  EightBitPlan plan;
  if (code_page) {
    if (const auto known = encoding_for_code_page(*code_page)) {
      plan.encoding = *known;
      plan.code_page = *code_page;
    } else {
      plan.fell_back = true;
    }
  }
  // A byte-order mark overrides the encoding. Its bytes are not zero, so looking for it before
  // or after dropping trailing zeros finds the same mark.
  if (const auto bom = sniff_bom(bytes)) {
    plan.encoding = bom->encoding;
    plan.mark_length = bom->length;
  }
  return plan;
}

/// `data` (the bytes after the mark) without the trailing zeros of its encoding.
std::span<const std::uint8_t> trim_for(const EightBitPlan& plan, std::span<const std::uint8_t> data) noexcept {
  return is_utf16(plan.encoding) ? trim_zero_units(data) : trim_zero_bytes(data);
}

}  // namespace

std::span<const std::uint8_t> trim_8bit_string(std::span<const std::uint8_t> bytes,
                                               std::optional<std::uint32_t> code_page) noexcept {
  const EightBitPlan plan = plan_8bit(bytes, code_page);
  return bytes.first(plan.mark_length + trim_for(plan, bytes.subspan(plan.mark_length)).size());
}

DecodedText decode_8bit_string(std::span<const std::uint8_t> bytes, std::optional<std::uint32_t> code_page) {
  const EightBitPlan plan = plan_8bit(bytes, code_page);
  DecodeResult decoded = decode(trim_for(plan, bytes.subspan(plan.mark_length)), plan.encoding);
  DecodedText result;
  result.text = std::move(decoded.text);
  result.code_page = plan.code_page;
  result.fell_back = plan.fell_back;
  result.lossy = decoded.lossy;
  return result;
}

DecodeResult decode_utf16le(std::span<const std::uint8_t> bytes) {
  const bool odd = bytes.size() % 2 == 1;
  std::size_t size = bytes.size() - (odd ? 1 : 0);
  while (size >= 2 && bytes[size - 1] == 0 && bytes[size - 2] == 0) size -= 2;
  DecodeResult result = decode(bytes.first(size), Encoding::Utf16Le);
  result.lossy = result.lossy || odd;
  return result;
}

}  // namespace text
