// sha256.cpp - SHA-256 through OpenSSL's EVP interface.
#include "archive/hash/sha256.hpp"

#include <openssl/evp.h>

namespace archive {
namespace {

EVP_MD_CTX* as_context(void* context) noexcept { return static_cast<EVP_MD_CTX*>(context); }

/// The digest's implementation, looked up once: looking it up at every start takes a lock that
/// every thread hashing at the same time waits for. Never changed after the first call, and
/// kept to the end of the process; when the lookup fails, each start looks it up itself.
const EVP_MD* sha256_implementation() noexcept {
  static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return fetched != nullptr ? fetched : EVP_sha256();
}

}  // namespace

void Sha256::ContextDeleter::operator()(void* context) const noexcept { EVP_MD_CTX_free(as_context(context)); }

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (!context_) {
    error_ = "SHA-256 context could not be allocated";
  } else if (EVP_DigestInit_ex(as_context(context_.get()), sha256_implementation(), nullptr) != 1) {
    error_ = "SHA-256 could not be initialised";
  }
}

Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

bool Sha256::update(std::span<const std::uint8_t> bytes) noexcept {
  if (!ok()) return false;
  if (bytes.empty()) return true;
  if (EVP_DigestUpdate(as_context(context_.get()), bytes.data(), bytes.size()) != 1) {
    error_ = "SHA-256 update failed";
    return false;
  }
  return true;
}

bool Sha256::update(std::string_view text) noexcept {
  return update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::expected<Sha256Digest, std::string> Sha256::finish() noexcept {
  if (!ok()) return std::unexpected(error_);
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(as_context(context_.get()), digest.data(), &length) != 1 || length != digest.size()) {
    error_ = "SHA-256 could not be completed";
    return std::unexpected(error_);
  }
  // A finished context may not be fed again; later use reports this instead of a wrong digest.
  error_ = "SHA-256 already finished";
  return digest;
}

std::string to_hex(const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

std::expected<std::string, std::string> sha256_hex(std::span<const std::uint8_t> bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  auto digest = hasher.finish();
  if (!digest) return std::unexpected(digest.error());
  return to_hex(*digest);
}

}  // namespace archive
