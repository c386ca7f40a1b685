// sha256.hpp - streaming SHA-256 (FIPS 180-4) over the platform's libcrypto.
//
// `Sha256` owns one digest context; feed it bytes in any split and finish once. The digest is
// written everywhere as 64 lower-case hexadecimal digits (`to_hex`, `sha256_hex`). libcrypto
// picks the CPU's SHA instructions where it has them.
//
//   archive::Sha256 hasher;
//   hasher.update(first_chunk);
//   hasher.update(second_chunk);
//   auto digest = hasher.finish();   // std::expected<Sha256Digest, std::string>
//   if (digest) use(archive::to_hex(*digest));
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace archive {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  /// Starts a fresh digest. Should libcrypto fail to provide one (out of memory), the object
  /// stays usable but `ok()` is false and `finish` returns that failure.
  Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  ~Sha256();

  /// Whether every step so far succeeded.
  [[nodiscard]] bool ok() const noexcept { return error_.empty(); }
  /// Why the digest is unusable; empty while `ok()`.
  [[nodiscard]] const std::string& error() const noexcept { return error_; }

  /// Feeds bytes in order. Returns false (and keeps the failure) if libcrypto failed.
  bool update(std::span<const std::uint8_t> bytes) noexcept;
  bool update(std::string_view text) noexcept;

  /// Completes the digest of everything fed. The state may not be fed again afterwards.
  [[nodiscard]] std::expected<Sha256Digest, std::string> finish() noexcept;

 private:
  struct ContextDeleter {
    void operator()(void* context) const noexcept;
  };
  std::unique_ptr<void, ContextDeleter> context_;  // an EVP_MD_CTX, kept opaque here
  std::string error_;
};

/// The digest as 64 lower-case hexadecimal digits, two per byte, most significant first.
[[nodiscard]] std::string to_hex(const Sha256Digest& digest);

/// SHA-256 of `bytes` as 64 lower-case hexadecimal digits; fails only if libcrypto does.
[[nodiscard]] std::expected<std::string, std::string> sha256_hex(std::span<const std::uint8_t> bytes);

}  // namespace archive
