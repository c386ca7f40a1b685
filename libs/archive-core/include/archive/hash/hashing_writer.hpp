// hashing_writer.hpp - a byte sink that counts and SHA-256-hashes what its inner sink accepts.
//
// Every EML file, attached message and extracted attachment file is written through one, so
// the byte count and digest that reports show describe exactly the bytes that reached the
// output, without reading it back. The inner sink is either borrowed (a writer owned by the
// caller) or a buffered file sink owned by the hashing writer and handed back by `finish`.
// Hashing writers nest: an attached message is hashed by its own writer while the same bytes
// pass through the message's outer one.
//
//   archive::HashingWriter hashing(sink);
//   if (auto done = hashing.write_all(bytes); !done) return done.error();
//   auto finished = std::move(hashing).finish();   // count, digest, and the file if owned
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "archive/hash/sha256.hpp"
#include "archive/io/buffered_file_sink.hpp"
#include "archive/io/byte_sink.hpp"

namespace archive {

/// What a finished HashingWriter hands back.
struct HashingResult {
  std::unique_ptr<BufferedFileSink> file;  // the owned file sink; null for a borrowed inner sink
  std::uint64_t bytes = 0;                 // bytes the inner sink accepted
  std::string sha256;                      // 64 lower-case hex digits of exactly those bytes
};

class HashingWriter final : public ByteSink {
 public:
  /// Borrows `inner`, which must outlive this writer.
  explicit HashingWriter(ByteSink& inner);
  /// Owns a buffered file sink; `finish` gives it back unflushed.
  explicit HashingWriter(std::unique_ptr<BufferedFileSink> file);

  HashingWriter(const HashingWriter&) = delete;
  HashingWriter& operator=(const HashingWriter&) = delete;

  using ByteSink::write_all;

  /// Passes the bytes to the inner sink and counts and hashes the ones it accepted. An inner
  /// error is returned unchanged and nothing is counted; an inner sink that claims more than
  /// it was offered, or a failed digest, is an error of kind Other.
  [[nodiscard]] std::expected<std::size_t, WriteError> write(std::span<const std::uint8_t> bytes) override;

  /// Flushes the inner sink; counts nothing.
  [[nodiscard]] std::expected<void, WriteError> flush() override { return inner_->flush(); }

  /// Bytes accepted so far.
  [[nodiscard]] std::uint64_t bytes() const noexcept { return bytes_; }

  /// Completes the digest. Does not flush: the caller flushes the returned file itself. Fails
  /// only if the digest itself failed; the count then still stands in the error's message.
  [[nodiscard]] std::expected<HashingResult, WriteError> finish() &&;

 private:
  std::unique_ptr<BufferedFileSink> owned_file_;
  ByteSink* inner_;
  Sha256 sha256_;
  std::uint64_t bytes_ = 0;
};

}  // namespace archive
