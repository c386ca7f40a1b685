// Encoding names and the standard's "get an encoding" (labels).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "text/encoding.hpp"

namespace {

using text::Encoding;

// Checks the lookup from label to encoding, the canonical names and the single-byte classification
// against expectations spelled out in the tests. The table's rows are addressed by the numeric
// value of `Encoding`: the tests cast a row number to the enum and compare the library's answer
// with that row. Two helpers change the letter case of the labels to show that the lookup ignores
// it. Other tests hold fixed strings, among them near misses that must give nullopt.
struct NamedLabels {
  std::string_view name;
  std::vector<std::string_view> labels;
};

// The table of names and labels of the WHATWG Encoding Standard.
const std::vector<NamedLabels>& standard_labels() {
  // Row order is part of the data: row e must describe the encoding whose enum value is e, so a
  // new row goes at the position of its enumerator. The table is built on the first call and then
  // shared; its views point to string literals, which last as long as the program.
  static const std::vector<NamedLabels> table = {
      {"UTF-8", {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
      {"IBM866", {"866", "cp866", "csibm866", "ibm866"}},
      {"ISO-8859-2",
       {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2", "iso_8859-2:1987", "l2",
        "latin2"}},
      {"ISO-8859-3",
       {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", "iso_8859-3:1988", "l3",
        "latin3"}},
      {"ISO-8859-4",
       {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4", "iso_8859-4:1988", "l4",
        "latin4"}},
      {"ISO-8859-5",
       {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595", "iso_8859-5",
        "iso_8859-5:1988"}},
      {"ISO-8859-6",
       {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114", "iso-8859-6",
        "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596", "iso_8859-6", "iso_8859-6:1987"}},
      {"ISO-8859-7",
       {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126", "iso8859-7",
        "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
      {"ISO-8859-8",
       {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138", "iso8859-8",
        "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"}},
      {"ISO-8859-8-I", {"csiso88598i", "iso-8859-8-i", "logical"}},
      {"ISO-8859-10", {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
      {"ISO-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
      {"ISO-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
      {"ISO-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
      {"ISO-8859-16", {"iso-8859-16"}},
      {"KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
      {"KOI8-U", {"koi8-ru", "koi8-u"}},
      {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
      {"windows-874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
      {"windows-1250", {"cp1250", "windows-1250", "x-cp1250"}},
      {"windows-1251", {"cp1251", "windows-1251", "x-cp1251"}},
      {"windows-1252",
       {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100", "iso8859-1",
        "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii", "windows-1252", "x-cp1252"}},
      {"windows-1253", {"cp1253", "windows-1253", "x-cp1253"}},
      {"windows-1254",
       {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9", "iso_8859-9:1989",
        "l5", "latin5", "windows-1254", "x-cp1254"}},
      {"windows-1255", {"cp1255", "windows-1255", "x-cp1255"}},
      {"windows-1256", {"cp1256", "windows-1256", "x-cp1256"}},
      {"windows-1257", {"cp1257", "windows-1257", "x-cp1257"}},
      {"windows-1258", {"cp1258", "windows-1258", "x-cp1258"}},
      {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}},
      {"GBK",
       {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58", "x-gbk"}},
      {"gb18030", {"gb18030"}},
      {"Big5", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
      {"EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
      {"ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
      {"Shift_JIS", {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis"}},
      {"EUC-KR",
       {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601",
        "ksc_5601", "windows-949"}},
      {"replacement", {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"}},
      {"UTF-16BE", {"unicodefffe", "utf-16be"}},
      {"UTF-16LE", {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
      {"x-user-defined", {"x-user-defined"}},
  };
  return table;
}

// Shifts only the bytes a to z, whatever the locale, so digits and punctuation stay: "koi8-r"
// becomes "KOI8-R".
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string alternate_case(std::string_view text) {
  std::string out(text);
  // Stepping by two raises the letters at even offsets only: "latin1" becomes "LaTiN1". A digit or
  // hyphen at such an offset stays as it is.
  for (std::size_t i = 0; i < out.size(); i += 2) {
    if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
  }
  return out;
}

TEST(EncodingNames, CanonicalNamesInOrder) {
  const auto& table = standard_labels();
  // A fatal assertion, because with a shorter table the loop below would read `table[e]` past its
  // end.
  ASSERT_EQ(table.size(), text::kEncodingCount);
  for (std::size_t e = 0; e < text::kEncodingCount; ++e) {
    EXPECT_EQ(text::encoding_name(static_cast<Encoding>(e)), table[e].name);
  }
}

TEST(EncodingLabels, EveryLabelOfTheStandard) {
  std::size_t count = 0;
  for (std::size_t e = 0; e < text::kEncodingCount; ++e) {
    const auto encoding = static_cast<Encoding>(e);
    for (const auto label : standard_labels()[e].labels) {
      ++count;
      EXPECT_EQ(text::encoding_for_label(label), encoding) << label;
      EXPECT_EQ(text::encoding_for_label(upper(label)), encoding) << upper(label);
      EXPECT_EQ(text::encoding_for_label(alternate_case(label)), encoding) << alternate_case(label);
      // The five ASCII white space characters stand on both sides, so the lookup has to strip
      // whole runs of them, in any mixture, and not just single blanks.
      EXPECT_EQ(text::encoding_for_label(" \t\n\f\r" + std::string(label) + "\r\f\n\t "), encoding) << label;
    }
  }
  // Guards the table itself: a label dropped from a row would otherwise simply go untested. The
  // total adds up the rows, starting with 6 for UTF-8 and 4 for IBM866.
  EXPECT_EQ(count, 228u);
}

TEST(EncodingLabels, NamesAreLabels) {
  for (std::size_t e = 0; e < text::kEncodingCount; ++e) {
    const auto encoding = static_cast<Encoding>(e);
    // Names may hold capitals while the listed labels are lower case, so this relies on case
    // folding: "Shift_JIS" has to be found as "shift_jis".
    EXPECT_EQ(text::encoding_for_label(text::encoding_name(encoding)), encoding);
  }
}

TEST(EncodingLabels, CaseAndWhiteSpace) {
  EXPECT_EQ(text::encoding_for_label("UTF-8"), Encoding::Utf8);
  EXPECT_EQ(text::encoding_for_label("Utf8"), Encoding::Utf8);
  EXPECT_EQ(text::encoding_for_label("ShIfT_jIs"), Encoding::ShiftJis);
  // Latin-1 labels belong to windows-1252, so no separate ISO-8859-1 value is expected, here or
  // for the label with the year below.
  EXPECT_EQ(text::encoding_for_label("  latin1\t"), Encoding::Windows1252);
  EXPECT_EQ(text::encoding_for_label("\n\r\fgb2312 "), Encoding::Gbk);
  EXPECT_EQ(text::encoding_for_label("ISO_8859-1:1987"), Encoding::Windows1252);
}

TEST(EncodingLabels, NotLabels) {
  // The elements are `std::string` so that the entry with the NUL keeps its length of 6; as a
  // plain C string it would end at the NUL and read "utf-8", which is a label. Several entries are
  // one character away from a real label, to rule out prefix matches and the removal of inner
  // blanks. The one called longer than every label has 20 characters, against 19 for the longest
  // in the table.
  const std::vector<std::string> not_labels = {
      "",
      " ",
      " \t\n\f\r",
      "utf-7",
      "utf-32",
      "utf-16LE-",
      "latin-1",
      "iso-8859-9-i",
      "x-mac-greek",
      "cp437",
      "windows-1252x",
      "utf -8",
      "utf_8",
      "\vutf-8",  // vertical tab is not ASCII white space
      "utf-8\v",
      "\xC2\xA0utf-8",            // no-break space is not ASCII white space
      std::string("utf-8\0", 6),  // nor is NUL
      "\xE2\x84\xAAoi8-r",        // KELVIN SIGN does not fold to k
      "LAT\xC4\xB0N1",            // nor LATIN CAPITAL LETTER I WITH DOT ABOVE to i
      "cseucpkdfmtjapanesex",     // longer than every label
      std::string(1000, 'a'),
  };
  for (const auto& label : not_labels) {
    // Blank input counts as no label too: the empty string and strings of white space alone give
    // nullopt, not a default encoding.
    EXPECT_EQ(text::encoding_for_label(label), std::nullopt) << label;
  }
}

TEST(EncodingLabels, ReplacementAndUserDefinedAreReachable) {
  EXPECT_EQ(text::encoding_for_label("iso-2022-kr"), Encoding::Replacement);
  EXPECT_EQ(text::encoding_for_label("replacement"), Encoding::Replacement);
  EXPECT_EQ(text::encoding_for_label("x-user-defined"), Encoding::XUserDefined);
}

TEST(EncodingNames, SingleByte) {
  // Everything not listed here is expected to be single-byte, which leaves 40 - 11 = 29 encodings,
  // x-user-defined among them. A new multi-byte encoding has to be added to this set.
  const std::set<Encoding> multi = {Encoding::Utf8,        Encoding::Gbk,       Encoding::Gb18030,  Encoding::Big5,
                                    Encoding::EucJp,       Encoding::Iso2022Jp, Encoding::ShiftJis, Encoding::EucKr,
                                    Encoding::Replacement, Encoding::Utf16Be,   Encoding::Utf16Le};
  for (std::size_t e = 0; e < text::kEncodingCount; ++e) {
    const auto encoding = static_cast<Encoding>(e);
    EXPECT_EQ(text::is_single_byte(encoding), multi.count(encoding) == 0) << text::encoding_name(encoding);
  }
}

}  // namespace
