// source_errors.hpp - why the archive model could not open an archive, and why one later read
// from it failed.
//
// The model's own error types, so that nothing above the model needs the reader's headers. A
// read error keeps its class: `Io` belongs to the disk (nothing read after it is complete, and
// it is never taken for damage), `Damage` and `NotPresent` to the file.
//
// Usage:
//   auto record = source.read_item(nid);
//   if (!record && record.error().is_io()) return stop_walking(record.error().text);
#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>
#include <variant>

namespace archive {

enum class ReadErrorKind : std::uint8_t {
  Io,          // the system could not read bytes the file should have
  Damage,      // the bytes were read but do not make sense
  NotPresent,  // the file has no such thing (an item the archive does not hold, a missing block)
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

/// Writes the text (test failure messages, logs).
std::ostream& operator<<(std::ostream& out, const ReadError& error);

/// Why an archive could not be opened at all: one variant per cause, and the display text the
/// service shows or wraps.
struct PstOpenError {
  struct NotPst {};
  struct TooShort {
    std::uint64_t byte_count;
  };
  struct Ansi {
    std::uint16_t version;
  };
  struct UnknownVersion {
    std::uint16_t version;
  };
  /// `description` is the system's own text, without the "could not read the file: " prefix.
  struct Io {
    std::string description;
  };

  std::variant<NotPst, TooShort, Ansi, UnknownVersion, Io> reason;
  /// The display text, as the reader words it.
  std::string display;

  [[nodiscard]] const std::string& to_string() const noexcept { return display; }

  template <typename T>
  [[nodiscard]] bool is() const noexcept {
    return std::holds_alternative<T>(reason);
  }
};

}  // namespace archive

/// Formats the text, so messages quote a read error as they quote its text.
template <>
struct fmt::formatter<archive::ReadError> : fmt::formatter<std::string_view> {
  auto format(const archive::ReadError& error, fmt::format_context& context) const {
    return fmt::formatter<std::string_view>::format(error.text, context);
  }
};
