// header.hpp - judging the first bytes of a file, before a PstFile exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "pff/format.hpp"
#include "pff/pst_open_error.hpp"

namespace pff::detail {

/// What `read_header` learns from the first bytes of a file.
struct HeaderFacts {
  bool ost = false;
  PstFormat format = PstFormat::Unicode;
  std::uint16_t version = 0;
};

/// Judges the bytes read from the start of a file (at most 564): NotPst, TooShort or
/// UnknownVersion, else the facts. Never returns Ansi; refusing ANSI files is open's step.
[[nodiscard]] std::expected<HeaderFacts, PstOpenError> read_header(std::span<const std::uint8_t> bytes);

}  // namespace pff::detail
