// body_encoding_test.cpp - quoted-printable, base64 lines, 7bit/8bit bodies and CR LF repair.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "archive/mime/body_encoding.hpp"
#include "mime_test_support.hpp"

namespace archive {
namespace {

using testing::bytes_of;
using testing::text_of;

// Both members are string views, so a case can carry a NUL byte if its length is given. One row
// below does this with five bytes; built from the literal alone, the view would stop after "nul".
struct EncodingCase {
  std::string_view input;
  std::string_view encoded;
};

// Space or tab is escaped only at the end of a line, and CR only when no LF follows it. A closing
// CR LF is added when the input lacks one, so "end \n" gives one line and not two, and empty input
// still gives "\r\n". A line holds at most 75 characters of content, which leaves column 76 for
// the "=" of a soft break: 72 + 3 for an escape fits, 73 + 3 does not.
constexpr EncodingCase kQuotedPrintableCases[] = {
    {"a=b", "a=3Db\r\n"},
    {"end \n", "end=20\r\n"},
    {"tab\t", "tab=09\r\n"},
    {"a \r\nb", "a=20\r\nb\r\n"},
    {"inner space stays", "inner space stays\r\n"},
    {"\xE9", "=E9\r\n"},
    {"a\rb", "a=0Db\r\n"},
    {std::string_view("nul\x00!", 5), "nul=00!\r\n"},
    {"del\x7f", "del=7F\r\n"},
    {"", "\r\n"},
    {"\n", "\r\n"},
    {"a\r\nb", "a\r\nb\r\n"},
    {"a\n\nb", "a\r\n\r\nb\r\n"},
    {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",  // 80
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx=\r\nxxxxx\r\n"},
    {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",  // 75: fits
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n"},
    // An escape that would reach column 76 moves to the next line whole.
    {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx=",  // 73 + '='
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx=\r\n=3D\r\n"},
    {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx=",  // 72 + '=': fits
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx=3D\r\n"},
};

TEST(WriteQuotedPrintable, EncodesTheTable) {
  for (const auto& [input, encoded] : kQuotedPrintableCases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(write_quoted_printable(bytes_of(input)), encoded);
  }
}

TEST(WriteQuotedPrintable, LinesNeverPass76AndCountRestartsPerInputLine) {
  std::string input;
  for (int line = 0; line < 20; ++line) {
    // Every third byte needs a three-character escape, so even the shortest line of 90 bytes
    // encodes to 30 * 3 + 60 = 150 characters and must be broken softly.
    for (int i = 0; i < 90 + line; ++i) input.push_back(static_cast<char>(i % 3 == 0 ? '\xE9' : 'a' + line));
    input += line % 2 ? "\r\n" : "\n";
  }
  const std::string encoded = write_quoted_printable(bytes_of(input));
  std::size_t start = 0;
  for (std::size_t end = encoded.find("\r\n"); end != std::string::npos;
       start = end + 2, end = encoded.find("\r\n", start)) {
    // The length leaves out the CR LF itself but counts the "=" of a soft break.
    EXPECT_LE(end - start, 76u);
  }
  // After the loop start stands just past the last CR LF, so equality proves that no unterminated
  // tail escaped the length check.
  EXPECT_EQ(start, encoded.size());
}

// Empty input gives no line at all, unlike quoted-printable. A full line is 57 / 3 * 4 = 76
// characters, and the 58th byte, "f", goes to a line of its own as "Zg==".
constexpr EncodingCase kBase64Cases[] = {
    {"", ""},
    {"a", "YQ==\r\n"},
    {"ab", "YWI=\r\n"},
    {"abc", "YWJj\r\n"},
    // 57 bytes make exactly one full line; 58 spill one byte over.
    {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcde",
     "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5emFiY2Rl\r\n"},
    {"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdef",
     "YWJjZGVmZ2hpamtsbW5vcHFyc3R1dnd4eXphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5emFiY2Rl\r\nZg==\r\n"},
    {"\xFF\xFE\xFD", "//79\r\n"},
};

TEST(WriteBase64Lines, EncodesTheTable) {
  for (const auto& [input, encoded] : kBase64Cases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(write_base64_lines(bytes_of(input)), encoded);
  }
}

// Only a final CR LF counts as closed. A lone CR or LF at the end stays as it is and CR LF follows
// it, so "abc\n" becomes "abc\n\r\n"; these encodings do not repair line ends.
constexpr EncodingCase kSevenBitCases[] = {
    {"", "\r\n"},     {"abc", "abc\r\n"}, {"abc\r\n", "abc\r\n"}, {"abc\n", "abc\n\r\n"},
    {"\n", "\n\r\n"}, {"a\r", "a\r\r\n"}, {"\r\n", "\r\n"},
};

TEST(EncodeBody, SevenAndEightBitGainAClosingCrlf) {
  for (const auto& [input, encoded] : kSevenBitCases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(encode_body(TransferEncoding::SevenBit, bytes_of(input)), encoded);
    EXPECT_EQ(encode_body(TransferEncoding::EightBit, bytes_of(input)), encoded);
  }
  // Both inputs are also rows of the tables above, so encode_body must give the same text as the
  // direct writers.
  EXPECT_EQ(encode_body(TransferEncoding::QuotedPrintable, bytes_of("a=b")), "a=3Db\r\n");
  EXPECT_EQ(encode_body(TransferEncoding::Base64, bytes_of("abc")), "YWJj\r\n");
}

// Order matters in a pair: CR LF is one line end, LF CR is two. In "\r\r\n" the first CR stands
// alone and the rest is kept as a pair. No closing line end is added to text that lacks one.
constexpr EncodingCase kCrlfCases[] = {
    {"", ""},
    {"a\nb", "a\r\nb"},
    {"a\rb", "a\r\nb"},
    {"a\r\nb", "a\r\nb"},
    {"\r\r\n", "\r\n\r\n"},
    {"\n\r", "\r\n\r\n"},
    {"\r", "\r\n"},
    {"\n\n", "\r\n\r\n"},
};

TEST(NormalizeCrlf, MakesEveryLineEndCrlf) {
  for (const auto& [input, normalized] : kCrlfCases) {
    SCOPED_TRACE(input);
    EXPECT_EQ(text_of(normalize_crlf(bytes_of(input))), normalized);
  }
}

/// Every CR LF kept, every other CR or LF made CR LF, one byte at a time.
std::string crlf_one_byte_at_a_time(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bounds test comes before the look at the next byte. A CR that is the last byte therefore
    // falls to the next branch and still becomes CR LF.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      // Steps over the LF of the pair, which would otherwise be met again and written as a second
      // line end.
      ++i;
    } else if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(NormalizeCrlf, AgreesWithAByteByByteRewriteWherever16ByteStretchesMeetLineEnds) {
  // Texts of up to 70 bytes from a, CR and LF: line ends land on and beside every 16-byte
  // boundary, alone, in pairs and as the last byte.
  std::uint32_t state = 0x9E3779B9u;
  for (int round = 0; round < 4000; ++round) {
    // A xorshift generator with a fixed seed gives the same texts on every run. The state must not
    // start at zero, since shifts and XOR would keep it there.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    std::string text(state % 71, 'a');
    for (char& byte : text) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // Two of sixteen picks make a line end, so about one byte in eight is CR or LF and long
      // plain stretches still occur.
      const std::uint32_t pick = state % 16;
      if (pick == 0) byte = '\r';
      if (pick == 1) byte = '\n';
    }
    SCOPED_TRACE(text);
    const std::string repaired = crlf_one_byte_at_a_time(text);
    ASSERT_EQ(text_of(normalize_crlf(bytes_of(text))), repaired);
    // Exactly the texts the repair leaves unchanged count as having CR LF line ends only.
    ASSERT_EQ(has_only_crlf_line_ends(bytes_of(text)), repaired == text);
  }
  const std::string long_crlf = std::string(40, 'x') + "\r\n" + std::string(33, 'y') + "\r\n";
  EXPECT_EQ(text_of(normalize_crlf(bytes_of(long_crlf))), long_crlf);
  EXPECT_EQ(text_of(normalize_crlf(bytes_of(long_crlf + "z\n"))), long_crlf + "z\r\n");
}

}  // namespace
}  // namespace archive
