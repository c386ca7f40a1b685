// byte_cursor.hpp - bounds-checked little-endian reads from a byte buffer.
//
// Every field of the file is read through these helpers, never through pointer casts. A
// `ByteCursor` keeps a sticky error: once a read runs past the end, it and every later read
// return 0 and leave the position alone, so a run of fields can be read and checked once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace pff {

/// Reads an unsigned little-endian integer the caller has already bounds-checked.
template <typename T>
requires std::is_unsigned_v<T>
[[nodiscard]] constexpr T read_le_unchecked(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
  if
    !consteval {
      // One load: the byte loop below is not merged into one by g++ at -O2, and B-tree walks
      // read every field of millions of entries.
      T value;
      std::memcpy(&value, bytes.data() + offset, sizeof(T));
      if constexpr (std::endian::native == std::endian::big) value = std::byteswap(value);
      return value;
    }
  T value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value = static_cast<T>(value | (static_cast<T>(bytes[offset + i]) << (8 * i)));
  }
  return value;
}

/// Reads an unsigned little-endian integer of type T at `offset`; nullopt when it does not fit.
template <typename T>
requires std::is_unsigned_v<T>
[[nodiscard]] constexpr std::optional<T> read_le(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  return read_le_unchecked<T>(bytes, offset);
}

/// A forward reader over a byte buffer with a sticky out-of-bounds flag.
class ByteCursor {
 public:
  constexpr explicit ByteCursor(std::span<const std::uint8_t> bytes, std::size_t position = 0) noexcept
      : bytes_(bytes), position_(position), failed_(position > bytes.size()) {}

  constexpr std::uint8_t u8() noexcept { return take<std::uint8_t>(); }
  constexpr std::uint16_t u16() noexcept { return take<std::uint16_t>(); }
  constexpr std::uint32_t u32() noexcept { return take<std::uint32_t>(); }
  constexpr std::uint64_t u64() noexcept { return take<std::uint64_t>(); }

  /// Takes `count` bytes; an empty span (and the sticky error) when they are not there.
  constexpr std::span<const std::uint8_t> bytes(std::size_t count) noexcept {
    if (failed_ || bytes_.size() - position_ < count) {
      failed_ = true;
      return {};
    }
    auto out = bytes_.subspan(position_, count);
    position_ += count;
    return out;
  }

  constexpr void skip(std::size_t count) noexcept { (void)bytes(count); }

  [[nodiscard]] constexpr bool ok() const noexcept { return !failed_; }
  [[nodiscard]] constexpr std::size_t position() const noexcept { return position_; }
  [[nodiscard]] constexpr std::size_t remaining() const noexcept { return failed_ ? 0 : bytes_.size() - position_; }

 private:
  template <typename T>
  constexpr T take() noexcept {
    if (failed_) return 0;
    auto value = read_le<T>(bytes_, position_);
    if (!value) {
      failed_ = true;
      return 0;
    }
    position_ += sizeof(T);
    return *value;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t position_;
  bool failed_;
};

/// a + b, or nullopt when the sum would overflow 64 bits. Every offset-plus-size from the file
/// goes through this before it is compared with a limit.
[[nodiscard]] constexpr std::optional<std::uint64_t> checked_add(std::uint64_t a, std::uint64_t b) noexcept {
  if (b > UINT64_MAX - a) return std::nullopt;
  return a + b;
}

}  // namespace pff
