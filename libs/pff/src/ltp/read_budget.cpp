// read_budget.cpp - taking bytes from a read's budget, and the text of a refusal.
#include "pff/read_budget.hpp"

#include <fmt/format.h>

namespace pff {

bool ReadBudget::take(std::uint64_t bytes) noexcept {
  if (bytes > limit_ - used_) {
    ++refused_;
    return false;
  }
  used_ += bytes;
  return true;
}

std::string ReadBudget::refusal_text(std::uint64_t bytes) const {
  return fmt::format("value of {} bytes not read: this read has already copied {} of the {} bytes the file can hold",
                     bytes, used_, limit_);
}

}  // namespace pff
