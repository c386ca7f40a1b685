// read_error.hpp - why a read from an opened file failed: the disk, damage in the file, or a
// thing the file does not have, with the text that says which and where.
//
// The class decides what a caller may do next. `Damage` and `NotPresent` belong to the file: a
// walk records them as problems and goes on, a context turns them into `Unreadable` values.
// `Io` belongs to the disk or the system: nothing read after it can be trusted to be complete,
// so it ends every walk and every item read and is handed back as it is, never recorded as
// damage (a failing disk must not produce a scan that looks complete with folders missing).
//
// Usage:
//   auto blocks = pst.read_node_data(bid);
//   if (!blocks && blocks.error().kind == pff::ReadErrorKind::Io) return std::unexpected(blocks.error());
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>

namespace pff {

enum class ReadErrorKind : std::uint8_t {
  Io,          // the system could not read bytes the file should have (a failed or short read)
  Damage,      // the bytes were read but do not make sense (wrong ids, sizes, signatures)
  NotPresent,  // the file has no such thing (a block id not in the index, a missing subnode)
};

struct ReadError {
  ReadErrorKind kind = ReadErrorKind::Damage;
  std::string text;

  [[nodiscard]] static ReadError io(std::string text) { return {ReadErrorKind::Io, std::move(text)}; }
  [[nodiscard]] static ReadError damage(std::string text) { return {ReadErrorKind::Damage, std::move(text)}; }
  [[nodiscard]] static ReadError not_present(std::string text) { return {ReadErrorKind::NotPresent, std::move(text)}; }

  [[nodiscard]] bool is_io() const noexcept { return kind == ReadErrorKind::Io; }

  friend bool operator==(const ReadError&, const ReadError&) = default;
};

template <typename T>
using ReadResult = std::expected<T, ReadError>;

/// "Io", "Damage" or "NotPresent".
[[nodiscard]] std::string_view to_string(ReadErrorKind kind) noexcept;

/// Writes the text (test failure messages, logs).
std::ostream& operator<<(std::ostream& out, const ReadError& error);

}  // namespace pff

/// Formats the text, so messages quote a read error as they quoted its text before.
template <>
struct fmt::formatter<pff::ReadError> : fmt::formatter<std::string_view> {
  auto format(const pff::ReadError& error, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(error.text, context);
  }
};
