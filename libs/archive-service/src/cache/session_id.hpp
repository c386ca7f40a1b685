// session_id.hpp - the random 32-digit ids of cache sessions.
//
// Each id is two SipHash-1-3 values written as 16 lower-case hexadecimal digits each. Value i
// (0 or 1) hashes i as 8 bytes, the time in nanoseconds since 1970 as 16 bytes and the process
// id as 4 bytes, all little-endian, under keys drawn from the system's random source, the
// first key one higher for the second value. Fresh keys are drawn for every id.
#pragma once

#include <cstdint>
#include <string>

namespace service {

struct SessionIdInputs {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
  std::uint64_t unix_nanos = 0;  // 0 when the clock is before 1970
  std::uint32_t pid = 0;
};

/// The id made from fixed inputs.
[[nodiscard]] std::string session_id_from(const SessionIdInputs& inputs);

/// A new id from random keys, the clock and this process's id. Should the random source fail,
/// the keys are 0 and the id still differs by time and process.
[[nodiscard]] std::string make_session_id();

}  // namespace service
