// lzfu_decoder.cpp - decodes LZFu tokens over the primed 4 KiB dictionary.
#include "rtf/lzfu/lzfu_decoder.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace archive::lzfu {
namespace {

constexpr std::size_t kDictionarySize = 4096;
constexpr std::size_t kDictionaryMask = kDictionarySize - 1;

// The preamble every LZFu dictionary starts with; writers reference it for the usual RTF header.
constexpr std::string_view kInitialDictionary =
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
    "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
    "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx";
static_assert(kInitialDictionary.size() == 207);

}  // namespace

std::size_t initial_reservation(std::size_t data_length, std::uint32_t declared_size) noexcept {
  const std::size_t most_possible = data_length > SIZE_MAX / kMaxExpansion ? SIZE_MAX : data_length * kMaxExpansion;
  return std::min<std::size_t>(declared_size, most_possible);
}

std::expected<std::vector<std::uint8_t>, RtfDecompressError> decode(std::span<const std::uint8_t> data,
                                                                    std::uint32_t declared_size) {
  std::array<std::uint8_t, kDictionarySize> dictionary{};
  std::copy(kInitialDictionary.begin(), kInitialDictionary.end(), dictionary.begin());
  std::size_t write_position = kInitialDictionary.size();

  // Reserved, not resized: the output is written once, and growth beyond the reservation is
  // the vector's own amortised doubling.
  std::vector<std::uint8_t> output;
  output.reserve(initial_reservation(data.size(), declared_size));
  const std::uint8_t* in = data.data();
  const std::uint8_t* const end = in + data.size();

  while (in != end) {
    const unsigned control = *in++;
    for (unsigned bit = 0; bit < 8 && in != end; ++bit) {
      if ((control & (1u << bit)) == 0) {
        const std::uint8_t literal = *in++;
        dictionary[write_position] = literal;
        write_position = (write_position + 1) & kDictionaryMask;
        output.push_back(literal);
        continue;
      }
      if (end - in < 2) return std::unexpected(RtfDecompressError{RtfDecompressError::TruncatedToken{}});
      const unsigned reference = (static_cast<unsigned>(in[0]) << 8) | in[1];
      in += 2;
      std::size_t read_position = reference >> 4;
      if (read_position == write_position) return output;
      const unsigned length = (reference & 0xFu) + 2;
      // Byte by byte, so that a reference overlapping the write position repeats what it wrote.
      std::array<std::uint8_t, 17> run;
      for (unsigned i = 0; i < length; ++i) {
        const std::uint8_t byte = dictionary[read_position];
        dictionary[write_position] = byte;
        run[i] = byte;
        read_position = (read_position + 1) & kDictionaryMask;
        write_position = (write_position + 1) & kDictionaryMask;
      }
      output.insert(output.end(), run.begin(), run.begin() + length);
    }
  }
  return output;
}

}  // namespace archive::lzfu
