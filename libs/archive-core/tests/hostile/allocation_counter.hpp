// allocation_counter.hpp - the peak of the bytes this test program holds through operator new,
// counted by the replacement operators in allocation_counter.cpp.
//
// The count works the same under AddressSanitizer (whose own quarantine and shadow memory would
// make a resident-size measure meaningless): every allocation is counted by its usable size
// when made and when freed.
//
//   allocation_counter::restart_peak();
//   run();
//   EXPECT_LT(allocation_counter::peak_since_restart(), 256u << 20);
#pragma once

#include <cstdint>

namespace allocation_counter {

/// Makes the bytes held now the base of the next peak.
void restart_peak() noexcept;
/// The most bytes held at once since `restart_peak`, above what was held then.
[[nodiscard]] std::uint64_t peak_since_restart() noexcept;

}  // namespace allocation_counter
