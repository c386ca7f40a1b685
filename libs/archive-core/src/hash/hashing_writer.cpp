// hashing_writer.cpp - counting and hashing on the way to the inner sink.
#include "archive/hash/hashing_writer.hpp"

#include <fmt/format.h>

namespace archive {

HashingWriter::HashingWriter(ByteSink& inner) : inner_(&inner) {}

HashingWriter::HashingWriter(std::unique_ptr<BufferedFileSink> file)
    : owned_file_(std::move(file)), inner_(owned_file_.get()) {}

std::expected<std::size_t, WriteError> HashingWriter::write(std::span<const std::uint8_t> bytes) {
  // Refuse before the bytes reach the output, so the digest never silently misses any.
  if (!sha256_.ok()) return std::unexpected(WriteError{WriteErrorKind::Other, sha256_.error()});
  auto taken = inner_->write(bytes);
  if (!taken) return taken;
  if (*taken > bytes.size()) {
    return std::unexpected(WriteError{
        WriteErrorKind::Other, fmt::format("inner writer accepted {} bytes of {} offered", *taken, bytes.size())});
  }
  bytes_ += *taken;
  if (!sha256_.update(bytes.first(*taken))) {
    return std::unexpected(WriteError{WriteErrorKind::Other, sha256_.error()});
  }
  return taken;
}

std::expected<HashingResult, WriteError> HashingWriter::finish() && {
  auto digest = sha256_.finish();
  if (!digest) {
    return std::unexpected(WriteError{WriteErrorKind::Other, fmt::format("{} after {} bytes", digest.error(), bytes_)});
  }
  return HashingResult{std::move(owned_file_), bytes_, to_hex(*digest)};
}

}  // namespace archive
