// byte_sink.cpp - the shared write-everything loop of every sink.
#include "archive/io/byte_sink.hpp"

namespace archive {

std::expected<void, WriteError> ByteSink::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto taken = write(bytes);
    if (!taken) {
      if (taken.error().kind == WriteErrorKind::Interrupted) continue;
      return std::unexpected(taken.error());
    }
    if (*taken == 0) {
      return std::unexpected(WriteError{WriteErrorKind::WriteZero, "failed to write whole buffer"});
    }
    bytes = bytes.subspan(*taken);
  }
  return {};
}

}  // namespace archive
