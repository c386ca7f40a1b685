// encoding.cpp - names, labels and the decode entry points of the WHATWG encodings.
#include "text/encoding.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "decoders.hpp"
#include "text/ascii_case.hpp"

namespace text {

namespace {

using detail::single_byte_table;

// Resolves encoding labels and byte-order marks to an `Encoding`, and turns bytes in that encoding
// into UTF-8 text. Labels go through trimming, lower-casing and a binary search over a table that
// is sorted and checked at compile time. The decode calls end in `run_decoder`, which picks one
// decoder per encoding and passes back the number of bytes written along with a lossy flag. It
// checks no sizes, so its callers must first provide `max_decoded_size` bytes of room. A
// byte-order mark has to be removed before that step. The tables are constants, so calls share no
// mutable state.
constexpr std::array<std::string_view, kEncodingCount> kNames = {
    "UTF-8",          "IBM866",       "ISO-8859-2",   "ISO-8859-3",   "ISO-8859-4",     "ISO-8859-5",   "ISO-8859-6",
    "ISO-8859-7",     "ISO-8859-8",   "ISO-8859-8-I", "ISO-8859-10",  "ISO-8859-13",    "ISO-8859-14",  "ISO-8859-15",
    "ISO-8859-16",    "KOI8-R",       "KOI8-U",       "macintosh",    "windows-874",    "windows-1250", "windows-1251",
    "windows-1252",   "windows-1253", "windows-1254", "windows-1255", "windows-1256",   "windows-1257", "windows-1258",
    "x-mac-cyrillic", "GBK",          "gb18030",      "Big5",         "EUC-JP",         "ISO-2022-JP",  "Shift_JIS",
    "EUC-KR",         "replacement",  "UTF-16BE",     "UTF-16LE",     "x-user-defined",
};
// `kNames` is indexed by the numeric value of `Encoding`, so the last enumerator must sit at the
// last index. This check covers the count only; the order of the names is proved by the label
// check further down.
static_assert(static_cast<std::size_t>(Encoding::XUserDefined) + 1 == kEncodingCount);

// One label and the encoding it selects. The view refers to a string literal, so copying entries
// while sorting is cheap and leaves nothing dangling.
struct LabelEntry {
  std::string_view label;
  Encoding encoding;
};

// Every label of the standard's table of names and labels, in the table's order; sorted below.
constexpr LabelEntry kLabelTable[] = {
    // UTF-8
    {"unicode-1-1-utf-8", Encoding::Utf8},
    {"unicode11utf8", Encoding::Utf8},
    {"unicode20utf8", Encoding::Utf8},
    {"utf-8", Encoding::Utf8},
    {"utf8", Encoding::Utf8},
    {"x-unicode20utf8", Encoding::Utf8},
    // IBM866
    {"866", Encoding::Ibm866},
    {"cp866", Encoding::Ibm866},
    {"csibm866", Encoding::Ibm866},
    {"ibm866", Encoding::Ibm866},
    // ISO-8859-2
    {"csisolatin2", Encoding::Iso8859_2},
    {"iso-8859-2", Encoding::Iso8859_2},
    {"iso-ir-101", Encoding::Iso8859_2},
    {"iso8859-2", Encoding::Iso8859_2},
    {"iso88592", Encoding::Iso8859_2},
    {"iso_8859-2", Encoding::Iso8859_2},
    {"iso_8859-2:1987", Encoding::Iso8859_2},
    {"l2", Encoding::Iso8859_2},
    {"latin2", Encoding::Iso8859_2},
    // ISO-8859-3
    {"csisolatin3", Encoding::Iso8859_3},
    {"iso-8859-3", Encoding::Iso8859_3},
    {"iso-ir-109", Encoding::Iso8859_3},
    {"iso8859-3", Encoding::Iso8859_3},
    {"iso88593", Encoding::Iso8859_3},
    {"iso_8859-3", Encoding::Iso8859_3},
    {"iso_8859-3:1988", Encoding::Iso8859_3},
    {"l3", Encoding::Iso8859_3},
    {"latin3", Encoding::Iso8859_3},
    // ISO-8859-4
    {"csisolatin4", Encoding::Iso8859_4},
    {"iso-8859-4", Encoding::Iso8859_4},
    {"iso-ir-110", Encoding::Iso8859_4},
    {"iso8859-4", Encoding::Iso8859_4},
    {"iso88594", Encoding::Iso8859_4},
    {"iso_8859-4", Encoding::Iso8859_4},
    {"iso_8859-4:1988", Encoding::Iso8859_4},
    {"l4", Encoding::Iso8859_4},
    {"latin4", Encoding::Iso8859_4},
    // ISO-8859-5
    {"csisolatincyrillic", Encoding::Iso8859_5},
    {"cyrillic", Encoding::Iso8859_5},
    {"iso-8859-5", Encoding::Iso8859_5},
    {"iso-ir-144", Encoding::Iso8859_5},
    {"iso8859-5", Encoding::Iso8859_5},
    {"iso88595", Encoding::Iso8859_5},
    {"iso_8859-5", Encoding::Iso8859_5},
    {"iso_8859-5:1988", Encoding::Iso8859_5},
    // ISO-8859-6
    {"arabic", Encoding::Iso8859_6},
    {"asmo-708", Encoding::Iso8859_6},
    {"csiso88596e", Encoding::Iso8859_6},
    {"csiso88596i", Encoding::Iso8859_6},
    {"csisolatinarabic", Encoding::Iso8859_6},
    {"ecma-114", Encoding::Iso8859_6},
    {"iso-8859-6", Encoding::Iso8859_6},
    {"iso-8859-6-e", Encoding::Iso8859_6},
    {"iso-8859-6-i", Encoding::Iso8859_6},
    {"iso-ir-127", Encoding::Iso8859_6},
    {"iso8859-6", Encoding::Iso8859_6},
    {"iso88596", Encoding::Iso8859_6},
    {"iso_8859-6", Encoding::Iso8859_6},
    {"iso_8859-6:1987", Encoding::Iso8859_6},
    // ISO-8859-7
    {"csisolatingreek", Encoding::Iso8859_7},
    {"ecma-118", Encoding::Iso8859_7},
    {"elot_928", Encoding::Iso8859_7},
    {"greek", Encoding::Iso8859_7},
    {"greek8", Encoding::Iso8859_7},
    {"iso-8859-7", Encoding::Iso8859_7},
    {"iso-ir-126", Encoding::Iso8859_7},
    {"iso8859-7", Encoding::Iso8859_7},
    {"iso88597", Encoding::Iso8859_7},
    {"iso_8859-7", Encoding::Iso8859_7},
    {"iso_8859-7:1987", Encoding::Iso8859_7},
    {"sun_eu_greek", Encoding::Iso8859_7},
    // ISO-8859-8
    {"csiso88598e", Encoding::Iso8859_8},
    {"csisolatinhebrew", Encoding::Iso8859_8},
    {"hebrew", Encoding::Iso8859_8},
    {"iso-8859-8", Encoding::Iso8859_8},
    {"iso-8859-8-e", Encoding::Iso8859_8},
    {"iso-ir-138", Encoding::Iso8859_8},
    {"iso8859-8", Encoding::Iso8859_8},
    {"iso88598", Encoding::Iso8859_8},
    {"iso_8859-8", Encoding::Iso8859_8},
    {"iso_8859-8:1988", Encoding::Iso8859_8},
    {"visual", Encoding::Iso8859_8},
    // ISO-8859-8-I
    {"csiso88598i", Encoding::Iso8859_8I},
    {"iso-8859-8-i", Encoding::Iso8859_8I},
    {"logical", Encoding::Iso8859_8I},
    // ISO-8859-10
    {"csisolatin6", Encoding::Iso8859_10},
    {"iso-8859-10", Encoding::Iso8859_10},
    {"iso-ir-157", Encoding::Iso8859_10},
    {"iso8859-10", Encoding::Iso8859_10},
    {"iso885910", Encoding::Iso8859_10},
    {"l6", Encoding::Iso8859_10},
    {"latin6", Encoding::Iso8859_10},
    // ISO-8859-13
    {"iso-8859-13", Encoding::Iso8859_13},
    {"iso8859-13", Encoding::Iso8859_13},
    {"iso885913", Encoding::Iso8859_13},
    // ISO-8859-14
    {"iso-8859-14", Encoding::Iso8859_14},
    {"iso8859-14", Encoding::Iso8859_14},
    {"iso885914", Encoding::Iso8859_14},
    // ISO-8859-15
    {"csisolatin9", Encoding::Iso8859_15},
    {"iso-8859-15", Encoding::Iso8859_15},
    {"iso8859-15", Encoding::Iso8859_15},
    {"iso885915", Encoding::Iso8859_15},
    {"iso_8859-15", Encoding::Iso8859_15},
    {"l9", Encoding::Iso8859_15},
    // ISO-8859-16
    {"iso-8859-16", Encoding::Iso8859_16},
    // KOI8-R
    {"cskoi8r", Encoding::Koi8R},
    {"koi", Encoding::Koi8R},
    {"koi8", Encoding::Koi8R},
    {"koi8-r", Encoding::Koi8R},
    {"koi8_r", Encoding::Koi8R},
    // KOI8-U
    {"koi8-ru", Encoding::Koi8U},
    {"koi8-u", Encoding::Koi8U},
    // macintosh
    {"csmacintosh", Encoding::Macintosh},
    {"mac", Encoding::Macintosh},
    {"macintosh", Encoding::Macintosh},
    {"x-mac-roman", Encoding::Macintosh},
    // windows-874
    {"dos-874", Encoding::Windows874},
    {"iso-8859-11", Encoding::Windows874},
    {"iso8859-11", Encoding::Windows874},
    {"iso885911", Encoding::Windows874},
    {"tis-620", Encoding::Windows874},
    {"windows-874", Encoding::Windows874},
    // windows-1250
    {"cp1250", Encoding::Windows1250},
    {"windows-1250", Encoding::Windows1250},
    {"x-cp1250", Encoding::Windows1250},
    // windows-1251
    {"cp1251", Encoding::Windows1251},
    {"windows-1251", Encoding::Windows1251},
    {"x-cp1251", Encoding::Windows1251},
    // windows-1252
    {"ansi_x3.4-1968", Encoding::Windows1252},
    {"ascii", Encoding::Windows1252},
    {"cp1252", Encoding::Windows1252},
    {"cp819", Encoding::Windows1252},
    {"csisolatin1", Encoding::Windows1252},
    {"ibm819", Encoding::Windows1252},
    {"iso-8859-1", Encoding::Windows1252},
    {"iso-ir-100", Encoding::Windows1252},
    {"iso8859-1", Encoding::Windows1252},
    {"iso88591", Encoding::Windows1252},
    {"iso_8859-1", Encoding::Windows1252},
    {"iso_8859-1:1987", Encoding::Windows1252},
    {"l1", Encoding::Windows1252},
    {"latin1", Encoding::Windows1252},
    {"us-ascii", Encoding::Windows1252},
    {"windows-1252", Encoding::Windows1252},
    {"x-cp1252", Encoding::Windows1252},
    // windows-1253
    {"cp1253", Encoding::Windows1253},
    {"windows-1253", Encoding::Windows1253},
    {"x-cp1253", Encoding::Windows1253},
    // windows-1254
    {"cp1254", Encoding::Windows1254},
    {"csisolatin5", Encoding::Windows1254},
    {"iso-8859-9", Encoding::Windows1254},
    {"iso-ir-148", Encoding::Windows1254},
    {"iso8859-9", Encoding::Windows1254},
    {"iso88599", Encoding::Windows1254},
    {"iso_8859-9", Encoding::Windows1254},
    {"iso_8859-9:1989", Encoding::Windows1254},
    {"l5", Encoding::Windows1254},
    {"latin5", Encoding::Windows1254},
    {"windows-1254", Encoding::Windows1254},
    {"x-cp1254", Encoding::Windows1254},
    // windows-1255
    {"cp1255", Encoding::Windows1255},
    {"windows-1255", Encoding::Windows1255},
    {"x-cp1255", Encoding::Windows1255},
    // windows-1256
    {"cp1256", Encoding::Windows1256},
    {"windows-1256", Encoding::Windows1256},
    {"x-cp1256", Encoding::Windows1256},
    // windows-1257
    {"cp1257", Encoding::Windows1257},
    {"windows-1257", Encoding::Windows1257},
    {"x-cp1257", Encoding::Windows1257},
    // windows-1258
    {"cp1258", Encoding::Windows1258},
    {"windows-1258", Encoding::Windows1258},
    {"x-cp1258", Encoding::Windows1258},
    // x-mac-cyrillic
    {"x-mac-cyrillic", Encoding::XMacCyrillic},
    {"x-mac-ukrainian", Encoding::XMacCyrillic},
    // GBK
    {"chinese", Encoding::Gbk},
    {"csgb2312", Encoding::Gbk},
    {"csiso58gb231280", Encoding::Gbk},
    {"gb2312", Encoding::Gbk},
    {"gb_2312", Encoding::Gbk},
    {"gb_2312-80", Encoding::Gbk},
    {"gbk", Encoding::Gbk},
    {"iso-ir-58", Encoding::Gbk},
    {"x-gbk", Encoding::Gbk},
    // gb18030
    {"gb18030", Encoding::Gb18030},
    // Big5
    {"big5", Encoding::Big5},
    {"big5-hkscs", Encoding::Big5},
    {"cn-big5", Encoding::Big5},
    {"csbig5", Encoding::Big5},
    {"x-x-big5", Encoding::Big5},
    // EUC-JP
    {"cseucpkdfmtjapanese", Encoding::EucJp},
    {"euc-jp", Encoding::EucJp},
    {"x-euc-jp", Encoding::EucJp},
    // ISO-2022-JP
    {"csiso2022jp", Encoding::Iso2022Jp},
    {"iso-2022-jp", Encoding::Iso2022Jp},
    // Shift_JIS
    {"csshiftjis", Encoding::ShiftJis},
    {"ms932", Encoding::ShiftJis},
    {"ms_kanji", Encoding::ShiftJis},
    {"shift-jis", Encoding::ShiftJis},
    {"shift_jis", Encoding::ShiftJis},
    {"sjis", Encoding::ShiftJis},
    {"windows-31j", Encoding::ShiftJis},
    {"x-sjis", Encoding::ShiftJis},
    // EUC-KR
    {"cseuckr", Encoding::EucKr},
    {"csksc56011987", Encoding::EucKr},
    {"euc-kr", Encoding::EucKr},
    {"iso-ir-149", Encoding::EucKr},
    {"korean", Encoding::EucKr},
    {"ks_c_5601-1987", Encoding::EucKr},
    {"ks_c_5601-1989", Encoding::EucKr},
    {"ksc5601", Encoding::EucKr},
    {"ksc_5601", Encoding::EucKr},
    {"windows-949", Encoding::EucKr},
    // replacement
    {"csiso2022kr", Encoding::Replacement},
    {"hz-gb-2312", Encoding::Replacement},
    {"iso-2022-cn", Encoding::Replacement},
    {"iso-2022-cn-ext", Encoding::Replacement},
    {"iso-2022-kr", Encoding::Replacement},
    {"replacement", Encoding::Replacement},
    // UTF-16BE
    {"unicodefffe", Encoding::Utf16Be},
    {"utf-16be", Encoding::Utf16Be},
    // UTF-16LE
    {"csunicode", Encoding::Utf16Le},
    {"iso-10646-ucs-2", Encoding::Utf16Le},
    {"ucs-2", Encoding::Utf16Le},
    {"unicode", Encoding::Utf16Le},
    {"unicodefeff", Encoding::Utf16Le},
    {"utf-16", Encoding::Utf16Le},
    {"utf-16le", Encoding::Utf16Le},
    // x-user-defined
    {"x-user-defined", Encoding::XUserDefined},
};

constexpr std::size_t kLabelCount = std::size(kLabelTable);
// A dropped or extra row stops the build here. A row with a mistyped label keeps the count right
// and can pass this check.
static_assert(kLabelCount == 228, "the standard lists 228 labels");

// A copy ordered by label for the binary search, built at compile time so that lookups need no
// set-up at run time. The order is by character code: '-' comes before digits, digits before '_',
// and '_' before lower-case letters, so "iso-8859-2" precedes "iso8859-2", which precedes
// "iso_8859-2". The comparison here must stay the same as the one used in `encoding_for_label`.
constexpr auto kSortedLabels = [] {
  std::array<LabelEntry, kLabelCount> labels{};
  std::copy(std::begin(kLabelTable), std::end(kLabelTable), labels.begin());
  std::sort(labels.begin(), labels.end(), [](const LabelEntry& a, const LabelEntry& b) { return a.label < b.label; });
  return labels;
}();

// Sizes the stack buffer of `encoding_for_label` and lets it refuse longer input at once. It is
// derived from the table, so a longer label enlarges the buffer by itself; at present it is 19,
// from "cseucpkdfmtjapanese".
constexpr std::size_t kLongestLabel = [] {
  std::size_t longest = 0;
  for (const auto& entry : kLabelTable) longest = std::max(longest, entry.label.size());
  return longest;
}();

// Comparing neighbours is enough because the array is sorted, which puts equal labels side by
// side. With a duplicate, the encoding found would depend on how the sort happened to leave the
// equal entries.
static_assert(
    [] {
      for (std::size_t i = 1; i < kSortedLabels.size(); ++i) {
        if (kSortedLabels[i - 1].label == kSortedLabels[i].label) return false;
      }
      return true;
    }(),
    "labels are unique");

// The ASCII lower-case form of each canonical name is one of its labels (a note of the standard).
static_assert(
    [] {
      // For each index, searches for a label that spells the name at that index and carries the
      // encoding of the same value. As labels are unique, this also pins the order of `kNames`:
      // with "GBK" and "gb18030" swapped, neither would find a label of its own encoding. A
      // missing name would be an empty view, which no label matches.
      for (std::size_t e = 0; e < kEncodingCount; ++e) {
        const std::string_view name = kNames[e];
        bool found = false;
        for (const auto& entry : kLabelTable) {
          // Equal lengths are required first, which keeps `entry.label[i]` in range in the loop
          // below.
          if (entry.label.size() != name.size() || static_cast<std::size_t>(entry.encoding) != e) {
            continue;
          }
          bool same = true;
          for (std::size_t i = 0; i < name.size(); ++i) {
            // Only the name is lower-cased; the label is compared as written. "Shift_JIS"
            // therefore matches "shift_jis", while a label stored with capitals would fail here,
            // as it would in a lookup, where the key is lower-case.
            if (ascii_lower(name[i]) != entry.label[i]) same = false;
          }
          if (same) found = true;
        }
        if (!found) return false;
      }
      return true;
    }(),
    "every name lower-cased is a label of its encoding");

// A fixed set that does not depend on the locale. Unlike `std::isspace`, it leaves out the
// vertical tab.
constexpr bool is_ascii_whitespace(char c) noexcept {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Runs the decoder for `encoding` and returns the number of bytes written to `out`, with no
// terminator counted. Errors raise `lossy` and nothing here resets it, so the caller chooses its
// starting value.
std::size_t run_decoder(std::span<const std::uint8_t> in, Encoding encoding, char* out, bool& lossy) noexcept {
  using namespace detail;
  switch (encoding) {
    case Encoding::Utf8:
      return decode_utf8(in, out, lossy);
    // GBK shares the gb18030 decoder, as the standard defines it; the two differ only when
    // encoding.
    case Encoding::Gbk:
    case Encoding::Gb18030:
      return decode_gb18030(in, out, lossy);
    case Encoding::Big5:
      return decode_big5(in, out, lossy);
    case Encoding::EucJp:
      return decode_euc_jp(in, out, lossy);
    case Encoding::Iso2022Jp:
      return decode_iso_2022_jp(in, out, lossy);
    case Encoding::ShiftJis:
      return decode_shift_jis(in, out, lossy);
    case Encoding::EucKr:
      return decode_euc_kr(in, out, lossy);
    case Encoding::Replacement:
      return decode_replacement(in, out, lossy);
    case Encoding::Utf16Be:
      return decode_utf16(in, out, lossy, true);
    case Encoding::Utf16Le:
      return decode_utf16(in, out, lossy, false);
    // Leaves the single-byte encodings to the table lookup below. A new multi-byte encoding needs
    // a case of its own above: if the lookup has no table for it, the result is empty text with
    // `lossy` untouched.
    default:
      break;
  }
  const auto table = single_byte_table(encoding);
  if (!table) return 0;  // not reached: every other encoding is single-byte
  return decode_single_byte(in, kSingleByteTables[*table], out, lossy);
}

// Views the same memory without copying, so the text must outlive the span. Unsigned bytes matter
// because plain `char` may be signed, and the decoders compare values with 0x80 and above.
std::span<const std::uint8_t> as_bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// A value outside the enumeration, such as one cast from an unchecked integer, gives an empty
// view. Other results refer to string literals and stay valid for the whole run.
std::string_view encoding_name(Encoding encoding) noexcept {
  const auto index = static_cast<std::size_t>(encoding);
  return index < kNames.size() ? kNames[index] : std::string_view{};
}

// Finds the encoding for a label, ignoring ASCII case and surrounding whitespace: " UTF8\n" is
// trimmed to "UTF8", lowered to "utf8" and found as `Utf8`. Whitespace inside the label is kept
// and prevents a match.
std::optional<Encoding> encoding_for_label(std::string_view label) noexcept {
  while (!label.empty() && is_ascii_whitespace(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_ascii_whitespace(label.back())) label.remove_suffix(1);
  // Must follow the trimming, so that padding does not count towards the length, and precede the
  // copy, which would otherwise run past the fixed buffer.
  if (label.empty() || label.size() > kLongestLabel) return std::nullopt;
  std::array<char, kLongestLabel> buffer{};
  for (std::size_t i = 0; i < label.size(); ++i) {
    buffer[i] = ascii_lower(label[i]);
  }
  const std::string_view key(buffer.data(), label.size());
  // Gives the first entry not less than the key, which need not be equal to it: "utf-7" lands on
  // "utf-8", and "zzz" on the end. The test below therefore checks for the end before it reads the
  // entry, then demands equality.
  const auto it = std::lower_bound(kSortedLabels.begin(), kSortedLabels.end(), key,
                                   [](const LabelEntry& entry, std::string_view value) { return entry.label < value; });
  if (it == kSortedLabels.end() || it->label != key) return std::nullopt;
  return it->encoding;
}

// Asks the same lookup that `run_decoder` falls back on, so the two agree on which encodings have
// a table.
bool is_single_byte(Encoding encoding) noexcept { return single_byte_table(encoding).has_value(); }

// Appends the decoded text to `out`, keeping what it already holds, and returns whether this call
// met an error. `bytes` must not view the storage of `out`, since growing the string may move it.
bool decode_append(std::span<const std::uint8_t> bytes, Encoding encoding, std::string& out) {
  if (bytes.empty()) return false;
  bool lossy = false;
  const std::size_t old_size = out.size();
  // Reserves the worst case without zero-filling it; the length returned by the callback becomes
  // the string's size. With 10 characters present and 100 ASCII bytes to add, 10 + 304 = 314 are
  // requested and 110 are kept. The callback must not throw, and the spare capacity remains
  // afterwards.
  out.resize_and_overwrite(old_size + detail::max_decoded_size(bytes.size()), [&](char* data, std::size_t) noexcept {
    return old_size + run_decoder(bytes, encoding, data + old_size, lossy);
  });
  return lossy;
}

DecodeResult decode(std::span<const std::uint8_t> bytes, Encoding encoding) {
  DecodeResult result;
  // Short strings (most PST properties) decode into a stack buffer first, so that the text gets
  // one allocation of its exact size.
  constexpr std::size_t kShortInput = 1024;
  if (bytes.size() <= kShortInput) {
    // 3 * 1024 + 4 = 3076 bytes, left uninitialised; only the first `size` bytes are read back.
    // Empty input also takes this path and gives empty text.
    char buffer[detail::max_decoded_size(kShortInput)];
    const std::size_t size = run_decoder(bytes, encoding, buffer, result.lossy);
    result.text.assign(buffer, size);
    return result;
  }
  result.lossy = decode_append(bytes, encoding, result.text);
  // The decoder was given room for the worst case (three bytes per input byte); a text that is
  // kept should not carry that room with it.
  if (result.text.capacity() - result.text.size() > result.text.size() / 4 + 32) {
    // Shrinking may reallocate and copy, so slack of up to a quarter of the text plus 32 bytes is
    // tolerated. For 4000 ASCII bytes at least 12004 were requested, and the slack of 8004 or more
    // exceeds 1032, so the string is shrunk. Text that nearly fills its room is left alone.
    result.text.shrink_to_fit();
  }
  return result;
}

DecodeResult decode(std::string_view bytes, Encoding encoding) { return decode(as_bytes(bytes), encoding); }

// Reports the encoding and the length of a leading mark without removing it. The three marks
// differ in their first byte, so the order of the tests does not matter. Each size test comes
// before the indexing, and a partial mark such as EF BB alone is no match.
std::optional<BomMatch> sniff_bom(std::span<const std::uint8_t> bytes) noexcept {
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return BomMatch{Encoding::Utf8, 3};
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    return BomMatch{Encoding::Utf16Be, 2};
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    return BomMatch{Encoding::Utf16Le, 2};
  }
  return std::nullopt;
}

// A mark outranks `fallback`: EF BB BF 41 decodes as UTF-8 to "A" even when the fallback is
// windows-1252. Only one mark is removed, and input consisting of just a mark gives empty text.
DecodeResult decode_with_bom(std::span<const std::uint8_t> bytes, Encoding fallback) {
  // The mark is cut off here because the decoders would otherwise treat it as text and emit
  // U+FEFF.
  if (const auto bom = sniff_bom(bytes)) return decode(bytes.subspan(bom->length), bom->encoding);
  return decode(bytes, fallback);
}

DecodeResult decode_with_bom(std::string_view bytes, Encoding fallback) {
  return decode_with_bom(as_bytes(bytes), fallback);
}

}  // namespace text
