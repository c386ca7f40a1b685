// descriptor_limit.cpp - the process's soft limit on open descriptors.
#include "export/descriptor_limit.hpp"

#include <limits>

#include <sys/resource.h>

namespace archive {

std::size_t descriptor_limit() noexcept {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace archive
