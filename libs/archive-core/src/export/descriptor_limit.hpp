// descriptor_limit.hpp - how many descriptors the process may hold open at once, so that an
// export sizes what it keeps open (worker threads' readers and files, open mbox files) within
// it rather than fail files with "Too many open files".
#pragma once

#include <cstddef>

namespace archive {

/// The soft limit on open descriptors; the largest size_t when there is none or it cannot be
/// read.
[[nodiscard]] std::size_t descriptor_limit() noexcept;

}  // namespace archive
