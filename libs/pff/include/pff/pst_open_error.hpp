// pst_open_error.hpp - why a PST file could not be opened at all.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace pff {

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
  struct Io {
    std::string description;
  };

  std::variant<NotPst, TooShort, Ansi, UnknownVersion, Io> reason;

  /// The display text shown to the user (or wrapped by the service).
  [[nodiscard]] std::string to_string() const;

  template <typename T>
  [[nodiscard]] bool is() const noexcept {
    return std::holds_alternative<T>(reason);
  }
};

}  // namespace pff
