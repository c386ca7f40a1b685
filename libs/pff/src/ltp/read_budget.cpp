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

const std::string& ReadBudget::refusal_text(std::uint64_t bytes) {
  if (refusal_.empty() || refusal_bytes_ != bytes || refusal_used_ != used_) {
    refusal_ =
        fmt::format("value of {} bytes not read: this read has already copied {} of the {} bytes the file can hold",
                    bytes, used_, limit_);
    refusal_bytes_ = bytes;
    refusal_used_ = used_;
  }
  return refusal_;
}

}  // namespace pff
