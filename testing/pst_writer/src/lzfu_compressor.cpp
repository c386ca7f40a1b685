// lzfu_compressor.cpp - the greedy compressed-RTF encoder of the test writer.
#include "pst_writer/lzfu_compressor.hpp"

#include <algorithm>
#include <array>

#include "pff/checksum.hpp"

namespace quillmere_test {

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::vector<std::uint8_t> rtf_stream(std::uint32_t raw_size, std::uint32_t comp_type, std::uint32_t crc,
                                     const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out;
  put_u32(out, static_cast<std::uint32_t>(data.size() + 12));
  put_u32(out, raw_size);
  put_u32(out, comp_type);
  put_u32(out, crc);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<std::uint8_t> store_mela(std::string_view rtf, std::optional<std::uint32_t> raw_size) {
  return rtf_stream(raw_size.value_or(static_cast<std::uint32_t>(rtf.size())), kMela, 0,
                    std::vector<std::uint8_t>(rtf.begin(), rtf.end()));
}

std::vector<std::uint8_t> lzfu_tokens(std::string_view input, bool with_end_marker) {
  constexpr std::size_t kMask = 4095;
  std::array<std::uint8_t, 4096> dictionary{};
  std::copy(kLzfuPreamble.begin(), kLzfuPreamble.end(), dictionary.begin());
  std::size_t write = kLzfuPreamble.size();
  std::vector<std::size_t> recent(1u << 16, SIZE_MAX);  // 3-byte hash -> dictionary position
  auto hash3 = [](std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    return ((static_cast<std::size_t>(a) << 8) ^ (static_cast<std::size_t>(b) << 4) ^ c) & 0xFFFF;
  };
  for (std::size_t i = 0; i + 2 < kLzfuPreamble.size(); ++i) {
    recent[hash3(dictionary[i], dictionary[i + 1], dictionary[i + 2])] = i;
  }

  std::vector<std::uint8_t> out;
  std::size_t control_at = 0;
  unsigned bit = 8;
  auto start_token = [&](bool reference) {
    if (bit == 8) {
      control_at = out.size();
      out.push_back(0);
      bit = 0;
    }
    if (reference) out[control_at] = static_cast<std::uint8_t>(out[control_at] | (1u << bit));
    ++bit;
  };
  auto put_byte = [&](std::uint8_t byte) {
    dictionary[write] = byte;
    if (write >= 2) recent[hash3(dictionary[write - 2], dictionary[write - 1], byte)] = write - 2;
    write = (write + 1) & kMask;
  };

  std::size_t pos = 0;
  while (pos < input.size()) {
    std::size_t best_length = 0;
    std::size_t best_offset = 0;
    if (pos + 2 < input.size()) {
      const auto a = static_cast<std::uint8_t>(input[pos]);
      const auto b = static_cast<std::uint8_t>(input[pos + 1]);
      const auto c = static_cast<std::uint8_t>(input[pos + 2]);
      const std::size_t candidate = recent[hash3(a, b, c)];
      if (candidate != SIZE_MAX && candidate != write) {
        // Bytes read from inside the range being written are the ones this match writes.
        std::size_t length = 0;
        while (length < 17 && pos + length < input.size()) {
          const std::size_t from = (candidate + length) & kMask;
          const std::size_t written_ago = (from - write) & kMask;
          const std::uint8_t byte =
              written_ago < length ? static_cast<std::uint8_t>(input[pos + written_ago]) : dictionary[from];
          if (byte != static_cast<std::uint8_t>(input[pos + length])) break;
          ++length;
        }
        if (length >= 2) {
          best_length = length;
          best_offset = candidate;
        }
      }
    }
    if (best_length >= 2) {
      start_token(true);
      const auto reference = static_cast<std::uint16_t>((best_offset << 4) | (best_length - 2));
      out.push_back(static_cast<std::uint8_t>(reference >> 8));
      out.push_back(static_cast<std::uint8_t>(reference & 0xFF));
      for (std::size_t i = 0; i < best_length; ++i) put_byte(static_cast<std::uint8_t>(input[pos + i]));
      pos += best_length;
    } else {
      start_token(false);
      out.push_back(static_cast<std::uint8_t>(input[pos]));
      put_byte(static_cast<std::uint8_t>(input[pos]));
      ++pos;
    }
  }
  if (with_end_marker) {
    start_token(true);
    const auto reference = static_cast<std::uint16_t>(write << 4);
    out.push_back(static_cast<std::uint8_t>(reference >> 8));
    out.push_back(static_cast<std::uint8_t>(reference & 0xFF));
  }
  return out;
}

std::vector<std::uint8_t> compress_lzfu(std::string_view rtf, std::optional<std::uint32_t> raw_size,
                                        bool with_end_marker) {
  const auto data = lzfu_tokens(rtf, with_end_marker);
  return rtf_stream(raw_size.value_or(static_cast<std::uint32_t>(rtf.size())), kLzfu, pff::pst_checksum(data), data);
}

}  // namespace quillmere_test
