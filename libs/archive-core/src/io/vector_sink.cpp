// vector_sink.cpp - the in-memory sink.
#include "archive/io/vector_sink.hpp"

namespace archive {

std::expected<std::size_t, WriteError> VectorSink::write(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return bytes.size();
}

}  // namespace archive
