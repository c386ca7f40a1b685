// decompress_rtf_test.cpp - compressed-RTF header checks, LZFu decoding and damaged streams.
#include "archive/rtf/decompress_rtf.hpp"

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "pff/checksum.hpp"
#include "pst_writer/lzfu_compressor.hpp"

namespace archive {
namespace {

using quillmere_test::compress_lzfu;
using quillmere_test::kLzfu;
using quillmere_test::kMela;
using quillmere_test::rtf_stream;
using quillmere_test::store_mela;

using Bytes = std::vector<std::uint8_t>;

std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The two worked examples of the published compressed-RTF format document.
const Bytes kPublishedHelloWorld = {
    0x2d, 0x00, 0x00, 0x00, 0x2b, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xf1, 0xc5, 0xc7, 0xa7, 0x03,
    0x00, 0x0a, 0x00, 0x72, 0x63, 0x70, 0x67, 0x31, 0x32, 0x35, 0x42, 0x32, 0x0a, 0xf3, 0x20, 0x68, 0x65,
    0x6c, 0x09, 0x00, 0x20, 0x62, 0x77, 0x05, 0xb0, 0x6c, 0x64, 0x7d, 0x0a, 0x80, 0x0f, 0xa0,
};
const Bytes kPublishedOverlap = {
    0x1a, 0x00, 0x00, 0x00, 0x1c, 0x00, 0x00, 0x00, 0x4c, 0x5a, 0x46, 0x75, 0xe2, 0xd4, 0x4b,
    0x51, 0x41, 0x00, 0x04, 0x20, 0x57, 0x58, 0x59, 0x5a, 0x0d, 0x6e, 0x7d, 0x01, 0x0e, 0xb0,
};

// A failed ASSERT leaves the whole test, so later cases do not run; that is needed here because
// the lines after it dereference the result. The declared size must equal the length of the
// decoded text: 43 bytes for the first stream and 28 for the second.
TEST(DecompressRtf, PublishedExamplesDecodeToTheirTexts) {
  const struct {
    const char* name;
    const Bytes& stream;
    std::string_view rtf;
  } cases[] = {
      {"hello world", kPublishedHelloWorld, "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n"},
      {"reference overlapping the write position", kPublishedOverlap, "{\\rtf1 WXYZWXYZWXYZWXYZWXYZ}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rtf = decompress_rtf(c.stream);
    ASSERT_TRUE(rtf.has_value()) << rtf.error().to_string();
    EXPECT_EQ(as_text(rtf->bytes), c.rtf);
    EXPECT_EQ(rtf->declared_size, c.rtf.size());
    EXPECT_FALSE(rtf->stored);
  }
}

// For a stored stream the raw size is an upper limit, not a promise. The sample text has 12 bytes:
// a raw size of 4000 still gives those 12, while 6 cuts the result to "{\rtf1".
TEST(DecompressRtf, StoredStreamsReturnTheirDataUpToRawSize) {
  const struct {
    const char* name;
    Bytes stream;
    std::string_view expected;
  } cases[] = {
      {"exact", store_mela("{\\rtf1 MELA}"), "{\\rtf1 MELA}"},
      {"raw size beyond the data", store_mela("{\\rtf1 MELA}", 4000), "{\\rtf1 MELA}"},
      {"data beyond the raw size", store_mela("{\\rtf1 MELA}", 6), "{\\rtf1"},
      {"empty data part", rtf_stream(0, kMela, 0, {}), ""},
      // The CRC of a stored stream is not checked.
      {"any CRC", rtf_stream(2, kMela, 0xDEADBEEF, {'{', '}'}), "{}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rtf = decompress_rtf(c.stream);
    ASSERT_TRUE(rtf.has_value()) << rtf.error().to_string();
    EXPECT_EQ(as_text(rtf->bytes), c.expected);
    EXPECT_TRUE(rtf->stored);
  }
}

TEST(DecompressRtf, CompSizeBelowTwelveMeansNoData) {
  Bytes stream = store_mela("abc");
  // COMPSIZE counts the 12 header bytes that follow it as well as the data, so any value under 12
  // leaves no room for data. The result is an empty success rather than an error, even though the
  // three bytes of "abc" are still in the buffer.
  stream[0] = 5;  // COMPSIZE 5: shorter than the header it counts
  const auto rtf = decompress_rtf(stream);
  ASSERT_TRUE(rtf.has_value());
  EXPECT_TRUE(rtf->bytes.empty());
}

TEST(DecompressRtf, BytesAfterTheDeclaredSizeAreIgnored) {
  Bytes stream = kPublishedHelloWorld;
  // The declared size still ends the stream at byte 49, which is 45 plus the 4 bytes of the size
  // field itself.
  stream.insert(stream.end(), {0xFF, 0xFF, 0xFF});  // would break the CRC if it were counted
  const auto rtf = decompress_rtf(stream);
  ASSERT_TRUE(rtf.has_value()) << rtf.error().to_string();
  EXPECT_EQ(as_text(rtf->bytes), "{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n");
}

// The patched copies start from well-formed streams and have one header field changed, so the
// message shows which check rejected them. Multi-byte fields are little-endian: bytes 01 00 00 00
// at offset 12 read back as the stored CRC 0x00000001.
TEST(DecompressRtf, DamagedStreamsFailWithTheirTexts) {
  Bytes bad_crc = kPublishedHelloWorld;
  bad_crc[12] = 0x01;
  bad_crc[13] = bad_crc[14] = bad_crc[15] = 0x00;
  Bytes declares_one_more = kPublishedHelloWorld;
  // 0x2e is 46, one more than the 45 bytes that really follow the size field.
  declares_one_more[0] = 0x2e;
  Bytes unknown_type = store_mela("x");
  unknown_type[8] = 0x01;
  unknown_type[9] = unknown_type[10] = unknown_type[11] = 0x00;
  Bytes huge_comp_size = rtf_stream(0, kLzfu, 0, {});
  // With all four bytes set, adding the 4 bytes of the size field in 32-bit arithmetic would wrap
  // to 3 and pass a length check. The expected message reports the full 4294967295 against the 12
  // bytes present.
  huge_comp_size[0] = huge_comp_size[1] = huge_comp_size[2] = huge_comp_size[3] = 0xFF;
  // Control byte 0x01 announces a reference, but only one byte of it is there.
  const Bytes half_reference = {0x01, 0x00};

  const struct {
    const char* name;
    // Owned by value, because several streams are built in place; the half reference carries a
    // correct checksum so that it gets past the CRC check and fails in the decoder.
    Bytes stream;
    std::string_view text;
  } cases[] = {
      {"empty", {}, "compressed RTF is 0 bytes, shorter than its 16-byte header"},
      {"15 bytes", Bytes(15, 0), "compressed RTF is 15 bytes, shorter than its 16-byte header"},
      {"one byte missing", declares_one_more, "compressed RTF declares 46 bytes after the size field, 45 present"},
      {"huge COMPSIZE", huge_comp_size, "compressed RTF declares 4294967295 bytes after the size field, 12 present"},
      {"unknown type", unknown_type, "unknown compressed RTF type 0x00000001"},
      {"bad CRC", bad_crc, "compressed RTF CRC mismatch (stored 0x00000001, computed 0xA7C7C5F1)"},
      {"half a reference", rtf_stream(10, kLzfu, pff::pst_checksum(half_reference), half_reference),
       "compressed RTF stream ends in the middle of a token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rtf = decompress_rtf(c.stream);
    ASSERT_FALSE(rtf.has_value());
    EXPECT_EQ(rtf.error().to_string(), c.text);
  }
}

TEST(DecompressRtf, ErrorVariantsCarryTheirData) {
  Bytes bad_crc = kPublishedHelloWorld;
  // Flipping the low CRC byte turns 0xF1 into 0x0E, hence the stored value 0xA7C7C50E. The
  // computed value stays as published because the checksum covers the data, not the header.
  bad_crc[12] ^= 0xFF;
  const auto rtf = decompress_rtf(bad_crc);
  ASSERT_FALSE(rtf.has_value());
  ASSERT_TRUE(rtf.error().is<RtfDecompressError::CrcMismatch>());
  const auto& mismatch = std::get<RtfDecompressError::CrcMismatch>(rtf.error().reason);
  EXPECT_EQ(mismatch.computed, 0xA7C7C5F1u);
  EXPECT_EQ(mismatch.stored, 0xA7C7C50Eu);
}

// Running out of input between two tokens counts as a normal end; only a token cut in half is an
// error.
TEST(DecompressRtf, StreamWithoutEndReferenceKeepsWhatItDecoded) {
  const std::string text = "{\\rtf1\\ansi no end marker here}";
  const auto rtf = decompress_rtf(compress_lzfu(text, {}, /*with_end_marker=*/false));
  ASSERT_TRUE(rtf.has_value()) << rtf.error().to_string();
  EXPECT_EQ(as_text(rtf->bytes), text);
}

TEST(DecompressRtf, TokensAfterTheEndReferenceAreNotDecoded) {
  Bytes data = quillmere_test::lzfu_tokens("{\\rtf1 a}");
  data.insert(data.end(), {0x00, 'Z', 'Z', 'Z'});
  // The checksum is taken after the extra bytes are appended, so the CRC passes and only the stop
  // at the end reference keeps the Z bytes out of the text.
  const auto rtf = decompress_rtf(rtf_stream(9, kLzfu, pff::pst_checksum(data), data));
  ASSERT_TRUE(rtf.has_value());
  EXPECT_EQ(as_text(rtf->bytes), "{\\rtf1 a}");
}

TEST(DecompressRtf, RoundTripsThroughTheTestCompressor) {
  std::string long_text = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}";
  // The loop builds over 90,000 bytes, far more than the 4096-byte LZFu dictionary holds, so
  // references have to work across its wrap-around. The changing number keeps neighbouring lines
  // from being identical.
  for (int i = 0; i < 2000; ++i) {
    long_text += "\\pard\\plain line " + std::to_string(i % 97) + " aaaaaaaaaaaaaaaaaaaaaaa\\par\r\n";
  }
  long_text += "}";
  for (const std::string& text : {std::string(), std::string("x"), std::string(300, 'r'), long_text}) {
    SCOPED_TRACE(text.size());
    const auto stream = compress_lzfu(text);
    const auto rtf = decompress_rtf(stream);
    ASSERT_TRUE(rtf.has_value()) << rtf.error().to_string();
    EXPECT_EQ(as_text(rtf->bytes), text);
  }
}

// RAWSIZE is a number from the file: a tiny stream must not reserve what it claims.
TEST(DecompressRtf, DeclaredSizeDoesNotDriveTheAllocation) {
  const auto compressed = decompress_rtf(compress_lzfu("{\\rtf1 tiny}", 0xFFFFFFFFu));
  ASSERT_TRUE(compressed.has_value());
  EXPECT_EQ(as_text(compressed->bytes), "{\\rtf1 tiny}");
  EXPECT_EQ(compressed->declared_size, 0xFFFFFFFFu);
  // The limit is on capacity, not size, since a reservation made from the declared 4 GiB would not
  // show in the size.
  EXPECT_LT(compressed->bytes.capacity(), 4096u);

  const auto empty = decompress_rtf(rtf_stream(0xFFFFFFFFu, kLzfu, 0, {}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->bytes.empty());
  EXPECT_LT(empty->bytes.capacity(), 4096u);
}

// Unlike in a stored stream, the raw size does not cut LZFu output: 1 is declared and 20000 bytes
// come back.
TEST(DecompressRtf, OutputGrowsPastAnUnderstatedRawSize) {
  const std::string text(20000, 'q');
  const auto rtf = decompress_rtf(compress_lzfu(text, 1));
  ASSERT_TRUE(rtf.has_value());
  EXPECT_EQ(rtf->bytes.size(), text.size());
  EXPECT_EQ(rtf->declared_size, 1u);
}

// Fuzz-style: arbitrary data parts with a correct CRC reach the decoder; it must end cleanly.
TEST(DecompressRtf, ArbitraryDataNeverCrashes) {
  // The fixed seed and direct use of the generator, without a distribution, give the same inputs
  // on every platform, so a failing round can be repeated.
  std::mt19937 random(20240601);
  for (int round = 0; round < 3000; ++round) {
    Bytes data(random() % 300);
    for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
    const auto declared = static_cast<std::uint32_t>(random());
    const auto rtf = decompress_rtf(rtf_stream(declared, kLzfu, pff::pst_checksum(data), data));
    if (rtf) {
      // A two-byte reference yields at most 17 bytes, or 8.5 per input byte, so nine times the
      // input is a ceiling that valid decoding cannot pass.
      EXPECT_LE(rtf->bytes.size(), data.size() * 9);
    }
    // Raw buffers of 0 to 39 bytes have no valid header built for them, so they exercise the
    // length and header checks instead of the decoder.
    Bytes raw(random() % 40);
    for (auto& byte : raw) byte = static_cast<std::uint8_t>(random());
    (void)decompress_rtf(raw);
  }
}

}  // namespace
}  // namespace archive
