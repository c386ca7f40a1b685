// lzfu_compressor.hpp - builds compressed-RTF streams for tests and benchmarks.
//
// A greedy encoder over the same primed 4 KiB dictionary the decoder uses: at each position it
// tries the most recent dictionary position of the next three bytes and takes the match when it
// is at least two bytes long. Matches may run into the bytes they are writing, as the format
// allows. Good enough to exercise every token kind; not meant to compress well.
//
//   const std::vector<std::uint8_t> stream = quillmere_test::compress_lzfu("{\\rtf1 hi}");
//   const std::vector<std::uint8_t> stored = quillmere_test::store_mela("{\\rtf1 hi}");
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmere_test {

inline constexpr std::string_view kLzfuPreamble =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";

inline constexpr std::uint32_t kMela = 0x414C454D;
inline constexpr std::uint32_t kLzfu = 0x75465A4C;

/// A stream header followed by `data`; COMPSIZE counts the data plus 12.
[[nodiscard]] std::vector<std::uint8_t> rtf_stream(std::uint32_t raw_size, std::uint32_t comp_type, std::uint32_t crc,
                                                   const std::vector<std::uint8_t>& data);

/// A stored stream; RAWSIZE defaults to the text's length.
[[nodiscard]] std::vector<std::uint8_t> store_mela(std::string_view rtf, std::optional<std::uint32_t> raw_size = {});

/// The LZFu data part (control bytes and tokens, ending with the end reference).
[[nodiscard]] std::vector<std::uint8_t> lzfu_tokens(std::string_view input, bool with_end_marker = true);

/// A compressed stream with a correct CRC; RAWSIZE defaults to the text's length.
[[nodiscard]] std::vector<std::uint8_t> compress_lzfu(std::string_view rtf, std::optional<std::uint32_t> raw_size = {},
                                                      bool with_end_marker = true);

}  // namespace quillmere_test
