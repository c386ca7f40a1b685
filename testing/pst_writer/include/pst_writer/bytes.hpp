// bytes.hpp - little-endian stores into byte buffers, the writer's mirror of the reader's cursor.
//
// Every field the writer lays down goes through `put_le`, which checks that the field fits, so
// a mistaken offset in a test fails loudly instead of writing past a buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace pst_writer {

using Bytes = std::vector<std::uint8_t>;

/// Stores `value` little-endian at `offset`. REQUIRES: the field fits; otherwise throws
/// std::out_of_range (a bug in the test that asked for it, never an archive condition).
template <typename T>
requires std::is_unsigned_v<T>
void put_le(std::span<std::uint8_t> bytes, std::size_t offset, T value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
    throw std::out_of_range("pst_writer: field does not fit in the buffer");
  }
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

/// Appends `value` little-endian to `out`.
template <typename T>
requires std::is_unsigned_v<T>
void append_le(Bytes& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

/// `value` rounded up to a multiple of `alignment` (a power of two or not).
[[nodiscard]] constexpr std::uint64_t round_up(std::uint64_t value, std::uint64_t alignment) noexcept {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace pst_writer
