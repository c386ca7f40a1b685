// session_id.cpp - hashing the id inputs and drawing their keys with getrandom.
#include "cache/session_id.hpp"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fmt/format.h>
#include <sys/random.h>
#include <unistd.h>

#include "cache/sip_hash.hpp"

namespace service {
namespace {

// Builds a session id by hashing one 28-byte message layout twice. make_session_id gathers keys,
// clock and process id into SessionIdInputs; session_id_from then turns them into text without
// reading outside state, so equal inputs give equal ids.
constexpr std::size_t kInputBytes = 8 + 16 + 4;

// The width of `out` decides how many low bytes are kept: 0x0102 into four bytes gives 02 01 00
// 00.
void put_le(std::span<std::uint8_t> out, std::uint64_t value) noexcept {
  for (std::uint8_t& byte : out) {
    byte = static_cast<std::uint8_t>(value & 0xffU);
    value >>= 8U;
  }
}

/// Fills `out` from the system's random source; false when it cannot.
bool fill_random(std::span<std::uint8_t> out) noexcept {
  std::size_t filled = 0;
  while (filled < out.size()) {
    const ssize_t got = ::getrandom(out.data() + filled, out.size() - filled, 0);
    // getrandom may deliver fewer bytes than asked, so the loop goes on from `filled`; an
    // interrupted call is tried again.
    if (got > 0) {
      filled += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

std::uint64_t unix_nanos_now() noexcept {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0;
}

}  // namespace

std::string session_id_from(const SessionIdInputs& inputs) {
  std::string id;
  for (std::uint64_t index = 0; index < 2; ++index) {
    std::array<std::uint8_t, kInputBytes> message{};
    const std::span<std::uint8_t> bytes(message);
    put_le(bytes.subspan(0, 8), index);
    put_le(bytes.subspan(8, 8), inputs.unix_nanos);  // the upper 8 of the 16 time bytes stay 0
    put_le(bytes.subspan(24, 4), inputs.pid);
    // Zero padding keeps each half at 16 digits, so the id has 32 characters even for small
    // hashes.
    fmt::format_to(std::back_inserter(id), "{:016x}", sip_hash_1_3(inputs.k0 + index, inputs.k1, bytes));
  }
  return id;
}

std::string make_session_id() {
  SessionIdInputs inputs;
  std::array<std::uint8_t, 16> keys{};
  // After a failure the partly filled buffer is dropped and both keys keep their defaults.
  if (fill_random(keys)) {
    std::memcpy(&inputs.k0, keys.data(), 8);
    std::memcpy(&inputs.k1, keys.data() + 8, 8);
  }
  inputs.unix_nanos = unix_nanos_now();
  inputs.pid = static_cast<std::uint32_t>(::getpid());
  return session_id_from(inputs);
}

}  // namespace service
