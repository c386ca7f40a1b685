// block_encoding.cpp - the permutation and cyclic encodings of data blocks.
//
// The three 256-byte tables are the format's published encoding table: part R encodes a
// permuted byte, part I (its inverse) decodes it, and part S is an involution, which is what
// makes the cyclic encoding its own inverse.
//
// Decoding every data block through a table was the largest cost of reading an archive, so the
// permutation is decoded 64 bytes at a time where the processor has AVX-512 with byte permutes
// (a 128-byte table lives in two registers) and carry-less multiplication, 32 bytes at a time
// through sixteen 16-byte shuffles where it has AVX2, and 8 bytes at a time elsewhere. On the
// first the stored bytes' checksum is folded from the same registers, so a block is read once
// for both.
#include "pff/block_encoding.hpp"

#include <array>
#include <cstring>

#include "block_kernels.hpp"
#include "crc_fold.hpp"
#include "pff/checksum.hpp"

namespace pff {
namespace {

// clang-format off: sixteen values a row, as the format document prints them.
constexpr std::array<std::uint8_t, 256> kTableR = {
    65,  54,  19,  98,  168, 33,  110, 187, 244, 22,  204, 4,   127, 100, 232, 93,  30,  242, 203, 42,  116, 197,
    94,  53,  210, 149, 71,  158, 150, 45,  154, 136, 76,  125, 132, 63,  219, 172, 49,  182, 72,  95,  246, 196,
    216, 57,  139, 231, 35,  59,  56,  142, 200, 193, 223, 37,  177, 32,  165, 70,  96,  78,  156, 251, 170, 211,
    86,  81,  69,  124, 85,  0,   7,   201, 43,  157, 133, 155, 9,   160, 143, 173, 179, 15,  99,  171, 137, 75,
    215, 167, 21,  90,  113, 102, 66,  191, 38,  74,  107, 152, 250, 234, 119, 83,  178, 112, 5,   44,  253, 89,
    58,  134, 126, 206, 6,   235, 130, 120, 87,  199, 141, 67,  175, 180, 28,  212, 91,  205, 226, 233, 39,  79,
    195, 8,   114, 128, 207, 176, 239, 245, 40,  109, 190, 48,  77,  52,  146, 213, 14,  60,  34,  50,  229, 228,
    249, 159, 194, 209, 10,  129, 18,  225, 238, 145, 131, 118, 227, 151, 230, 97,  138, 23,  121, 164, 183, 220,
    144, 122, 92,  140, 2,   166, 202, 105, 222, 80,  26,  17,  147, 185, 82,  135, 88,  252, 237, 29,  55,  73,
    27,  106, 224, 41,  51,  153, 189, 108, 217, 148, 243, 64,  84,  111, 240, 198, 115, 184, 214, 62,  101, 24,
    68,  31,  221, 103, 16,  241, 12,  25,  236, 174, 3,   161, 20,  123, 169, 11,  255, 248, 163, 192, 162, 1,
    247, 46,  188, 36,  104, 117, 13,  254, 186, 47,  181, 208, 218, 61,
};
// clang-format on

// clang-format off: sixteen values a row, as the format document prints them.
constexpr std::array<std::uint8_t, 256> kTableS = {
    20,  83,  15,  86,  179, 200, 122, 156, 235, 101, 72,  23,  22,  21,  159, 2,   204, 84,  124, 131, 0,   13,
    12,  11,  162, 98,  168, 118, 219, 217, 237, 199, 197, 164, 220, 172, 133, 116, 214, 208, 167, 155, 174, 154,
    150, 113, 102, 195, 99,  153, 184, 221, 115, 146, 142, 132, 125, 165, 94,  209, 93,  147, 177, 87,  81,  80,
    128, 137, 82,  148, 79,  78,  10,  107, 188, 141, 127, 110, 71,  70,  65,  64,  68,  1,   17,  203, 3,   63,
    247, 244, 225, 169, 143, 60,  58,  249, 251, 240, 25,  48,  130, 9,   46,  201, 157, 160, 134, 73,  238, 111,
    77,  109, 196, 45,  129, 52,  37,  135, 27,  136, 170, 252, 6,   161, 18,  56,  253, 76,  66,  114, 100, 19,
    55,  36,  106, 117, 119, 67,  255, 230, 180, 75,  54,  92,  228, 216, 53,  61,  69,  185, 44,  236, 183, 49,
    43,  41,  7,   104, 163, 14,  105, 123, 24,  158, 33,  57,  190, 40,  26,  91,  120, 245, 35,  202, 42,  176,
    175, 62,  254, 4,   140, 231, 229, 152, 50,  149, 211, 246, 74,  232, 166, 234, 233, 243, 213, 47,  112, 32,
    242, 31,  5,   103, 173, 85,  16,  206, 205, 227, 39,  59,  218, 186, 215, 194, 38,  212, 145, 29,  210, 28,
    34,  51,  248, 250, 241, 90,  239, 207, 144, 182, 139, 181, 189, 192, 191, 8,   151, 30,  108, 226, 97,  224,
    198, 193, 89,  171, 187, 88,  222, 95,  223, 96,  121, 126, 178, 138,
};
// clang-format on

// clang-format off: sixteen values a row, as the format document prints them.
constexpr std::array<std::uint8_t, 256> kTableI = {
    71,  241, 180, 230, 11,  106, 114, 72,  133, 78,  158, 235, 226, 248, 148, 83,  224, 187, 160, 2,   232, 90,
    9,   171, 219, 227, 186, 198, 124, 195, 16,  221, 57,  5,   150, 48,  245, 55,  96,  130, 140, 201, 19,  74,
    107, 29,  243, 251, 143, 38,  151, 202, 145, 23,  1,   196, 50,  45,  110, 49,  149, 255, 217, 35,  209, 0,
    94,  121, 220, 68,  59,  26,  40,  197, 97,  87,  32,  144, 61,  131, 185, 67,  190, 103, 210, 70,  66,  118,
    192, 109, 91,  126, 178, 15,  22,  41,  60,  169, 3,   84,  13,  218, 93,  223, 246, 183, 199, 98,  205, 141,
    6,   211, 105, 92,  134, 214, 20,  247, 165, 102, 117, 172, 177, 233, 69,  33,  112, 12,  135, 159, 116, 164,
    34,  76,  111, 191, 31,  86,  170, 46,  179, 120, 51,  80,  176, 163, 146, 188, 207, 25,  28,  167, 99,  203,
    30,  77,  62,  75,  27,  155, 79,  231, 240, 238, 173, 58,  181, 89,  4,   234, 64,  85,  37,  81,  229, 122,
    137, 56,  104, 82,  123, 252, 39,  174, 215, 189, 250, 7,   244, 204, 142, 95,  239, 53,  156, 132, 43,  21,
    213, 119, 52,  73,  182, 18,  10,  127, 113, 136, 253, 157, 24,  65,  125, 147, 216, 88,  44,  206, 254, 36,
    175, 222, 184, 54,  200, 161, 128, 166, 153, 152, 168, 47,  14,  129, 101, 115, 228, 194, 162, 138, 212, 225,
    17,  208, 8,   139, 42,  242, 237, 154, 100, 63,  193, 108, 249, 236,
};
// clang-format on

constexpr bool inverse_of(const std::array<std::uint8_t, 256>& a, const std::array<std::uint8_t, 256>& b) {
  for (unsigned i = 0; i < 256; ++i) {
    if (a[b[i]] != i) return false;
  }
  return true;
}
static_assert(inverse_of(kTableI, kTableR), "decoding table must undo the encoding table");
static_assert(inverse_of(kTableS, kTableS), "the middle table must be an involution");

/// Eight bytes per step: one load and one store of a word around eight table look-ups.
void permute_decode_words(const std::uint8_t* in, std::uint8_t* out, std::size_t size) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, in + i, 8);
    std::uint64_t decoded = 0;
    for (unsigned shift = 0; shift < 64; shift += 8) {
      decoded |= std::uint64_t{kTableI[(word >> shift) & 0xFFu]} << shift;
    }
    std::memcpy(out + i, &decoded, 8);
  }
  for (; i < size; ++i) out[i] = kTableI[in[i]];
}

#if defined(PFF_SHUFFLE_KERNEL)
/// The decoding table as sixteen rows of 16 bytes, each twice over, so that a row fills a
/// register and a byte shuffle looks up within it in both halves.
constexpr std::array<std::uint8_t, 512> shuffle_rows() {
  std::array<std::uint8_t, 512> rows{};
  for (std::size_t at = 0; at < rows.size(); ++at) rows[at] = kTableI[(at / 32) * 16 + at % 16];
  return rows;
}
alignas(32) constexpr std::array<std::uint8_t, 512> kShuffleRows = shuffle_rows();

/// Each row k serves the bytes whose high half is k. Bytes at or above 16k have 16k taken off,
/// so those of row k fall in 0..15; adding 0x70 with saturation keeps those below 0x80 and takes
/// every other byte to 0x80 or more, which the shuffle turns into 0. So exactly one row gives
/// each byte its value, and the rows' results are or-ed together. Two registers go through the
/// rows at once, so each row is loaded once for both.
[[PFF_SHUFFLE_TARGET]] inline void shuffle_decode_pair(__m256i& first, __m256i& second) noexcept {
  const __m256i row_step = _mm256_set1_epi8(0x10);
  const __m256i outside_row = _mm256_set1_epi8(0x70);
  __m256i first_decoded = _mm256_setzero_si256();
  __m256i second_decoded = _mm256_setzero_si256();
#pragma GCC unroll 16
  for (std::size_t k = 0; k < 16; ++k) {
    const __m256i row = _mm256_load_si256(reinterpret_cast<const __m256i*>(&kShuffleRows[32 * k]));
    first_decoded = _mm256_or_si256(first_decoded, _mm256_shuffle_epi8(row, _mm256_adds_epu8(first, outside_row)));
    second_decoded = _mm256_or_si256(second_decoded, _mm256_shuffle_epi8(row, _mm256_adds_epu8(second, outside_row)));
    first = _mm256_sub_epi8(first, row_step);
    second = _mm256_sub_epi8(second, row_step);
  }
  first = first_decoded;
  second = second_decoded;
}

[[PFF_SHUFFLE_TARGET]] inline __m256i load_32(const std::uint8_t* at) noexcept {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

[[PFF_SHUFFLE_TARGET]] inline void store_32(std::uint8_t* at, __m256i value) noexcept {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), value);
}

[[PFF_SHUFFLE_TARGET]] void permute_decode_shuffle(const std::uint8_t* in, std::uint8_t* out,
                                                   std::size_t size) noexcept {
  if (size < 32) {
    // Through a register-sized copy, so short inputs take the fast path too.
    std::array<std::uint8_t, 32> copy{};
    std::memcpy(copy.data(), in, size);
    __m256i value = load_32(copy.data());
    __m256i unused = value;
    shuffle_decode_pair(value, unused);
    store_32(copy.data(), value);
    std::memcpy(out, copy.data(), size);
    return;
  }
  // The last 32 bytes are loaded before anything is stored, so that decoding in place may
  // store them last, over bytes the loop has decoded already.
  __m256i last = load_32(in + size - 32);
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) {
    __m256i first = load_32(in + i);
    __m256i second = load_32(in + i + 32);
    shuffle_decode_pair(first, second);
    store_32(out + i, first);
    store_32(out + i + 32, second);
  }
  __m256i middle = i + 32 <= size ? load_32(in + i) : last;
  shuffle_decode_pair(middle, last);
  if (i + 32 <= size) store_32(out + i, middle);
  store_32(out + size - 32, last);
}
#endif

#if defined(PFF_AVX512_KERNELS)
/// Bits 0 to 6 pick a byte from a 128-byte half of the table; bit 7 picks the half.
struct DecodeTable {
  __m512i quarter[4];

  [[PFF_AVX512_TARGET]] static DecodeTable load() noexcept {
    return {{_mm512_loadu_si512(kTableI.data()), _mm512_loadu_si512(kTableI.data() + 64),
             _mm512_loadu_si512(kTableI.data() + 128), _mm512_loadu_si512(kTableI.data() + 192)}};
  }

  [[PFF_AVX512_TARGET]] __m512i decode(__m512i x) const noexcept {
    const __m512i low = _mm512_permutex2var_epi8(quarter[0], x, quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(quarter[2], x, quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
  }

  /// Decodes the last `size` < 64 bytes with masked loads and stores.
  [[PFF_AVX512_TARGET]] void decode_tail(const std::uint8_t* in, std::uint8_t* out, std::size_t size) const noexcept {
    if (size == 0) return;
    const __mmask64 tail = (__mmask64{1} << size) - 1;
    _mm512_mask_storeu_epi8(out, tail, decode(_mm512_maskz_loadu_epi8(tail, in)));
  }
};

/// Stores each 64-byte piece `crc_fold` loads, decoded.
struct DecodeInto {
  const DecodeTable& table;
  std::uint8_t* out;
  [[PFF_AVX512_TARGET]] void operator()(__m512i stored, std::size_t at) const noexcept {
    _mm512_storeu_si512(out + at, table.decode(stored));
  }
};

[[PFF_AVX512_TARGET]] void permute_decode_avx512(const std::uint8_t* in, std::uint8_t* out, std::size_t size) noexcept {
  const DecodeTable table = DecodeTable::load();
  std::size_t i = 0;
  for (; i + 64 <= size; i += 64) _mm512_storeu_si512(out + i, table.decode(_mm512_loadu_si512(in + i)));
  table.decode_tail(in + i, out + i, size - i);
}

/// Decodes and folds the checksum from the same loads; `size` >= 64.
[[PFF_AVX512_TARGET]] std::uint32_t permute_decode_checked_avx512(const std::uint8_t* in, std::uint8_t* out,
                                                                  std::size_t size) noexcept {
  const DecodeTable table = DecodeTable::load();
  const std::uint32_t checksum = detail::crc_fold(0, in, size, DecodeInto{table, out});
  const std::size_t whole = size - size % 64;
  table.decode_tail(in + whole, out + whole, size - whole);
  return checksum;
}
#endif

}  // namespace

std::string_view detail::kernel_name(BlockKernel kernel) noexcept {
  switch (kernel) {
    case BlockKernel::Portable:
      return "portable";
    case BlockKernel::Shuffle:
      return "shuffle";
    case BlockKernel::Vector:
      return "vector";
  }
  return "unknown";
}

bool detail::have_kernel(BlockKernel kernel) noexcept {
  switch (kernel) {
    case BlockKernel::Portable:
      return true;
    case BlockKernel::Shuffle:
#if defined(PFF_SHUFFLE_KERNEL)
      return have_shuffle_kernel();
#else
      return false;
#endif
    case BlockKernel::Vector:
#if defined(PFF_AVX512_KERNELS)
      return have_avx512_kernels();
#else
      return false;
#endif
  }
  return false;
}

bool detail::permute_decode_with(BlockKernel kernel, std::span<const std::uint8_t> in,
                                 std::span<std::uint8_t> out) noexcept {
  if (!have_kernel(kernel)) return false;
  if (in.empty()) return true;
#if defined(PFF_AVX512_KERNELS)
  if (kernel == BlockKernel::Vector) {
    permute_decode_avx512(in.data(), out.data(), in.size());
    return true;
  }
#endif
#if defined(PFF_SHUFFLE_KERNEL)
  if (kernel == BlockKernel::Shuffle) {
    permute_decode_shuffle(in.data(), out.data(), in.size());
    return true;
  }
#endif
  permute_decode_words(in.data(), out.data(), in.size());
  return true;
}

std::optional<std::uint32_t> detail::permute_decode_checked_with(BlockKernel kernel, std::span<const std::uint8_t> in,
                                                                 std::span<std::uint8_t> out) noexcept {
  if (!have_kernel(kernel)) return std::nullopt;
#if defined(PFF_AVX512_KERNELS)
  if (kernel == BlockKernel::Vector && in.size() >= 64) {
    return permute_decode_checked_avx512(in.data(), out.data(), in.size());
  }
#endif
  const std::uint32_t checksum = *checksum_with(kernel, 0, in);
  (void)permute_decode_with(kernel, in, out);
  return checksum;
}

namespace {

/// What this processor runs: the widest kernel it can.
detail::BlockKernel chosen_kernel() noexcept {
  if (detail::have_kernel(detail::BlockKernel::Vector)) return detail::BlockKernel::Vector;
  if (detail::have_kernel(detail::BlockKernel::Shuffle)) return detail::BlockKernel::Shuffle;
  return detail::BlockKernel::Portable;
}

}  // namespace

void permute_decode_into(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) noexcept {
  (void)detail::permute_decode_with(chosen_kernel(), in, out);
}

void permute_decode(std::span<std::uint8_t> bytes) noexcept { permute_decode_into(bytes, bytes); }

std::uint32_t permute_decode_checked(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) noexcept {
  // Folding pays off over a few steps only; below that the decode and the CRC run apart.
  const detail::BlockKernel kernel =
      in.size() >= detail::kMinFoldSize ? chosen_kernel() : detail::BlockKernel::Portable;
  if (kernel == detail::BlockKernel::Vector) return *detail::permute_decode_checked_with(kernel, in, out);
  const std::uint32_t checksum = pst_checksum(in);
  permute_decode_into(in, out);
  return checksum;
}

void permute_encode(std::span<std::uint8_t> bytes) noexcept {
  for (auto& b : bytes) b = kTableR[b];
}

void cyclic_decode(std::span<std::uint8_t> bytes, std::uint32_t key) noexcept {
  auto w = static_cast<std::uint16_t>((key ^ (key >> 16)) & 0xFFFFu);
  for (auto& b : bytes) {
    const auto lo = static_cast<std::uint8_t>(w & 0xFF);
    const auto hi = static_cast<std::uint8_t>(w >> 8);
    std::uint8_t x = b;
    x = static_cast<std::uint8_t>(x + lo);
    x = kTableR[x];
    x = static_cast<std::uint8_t>(x + hi);
    x = kTableS[x];
    x = static_cast<std::uint8_t>(x - hi);
    x = kTableI[x];
    x = static_cast<std::uint8_t>(x - lo);
    b = x;
    w = static_cast<std::uint16_t>(w + 1);
  }
}

}  // namespace pff
