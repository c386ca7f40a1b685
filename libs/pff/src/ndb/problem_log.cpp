// problem_log.cpp - the capped list of non-fatal problems.
#include "pff/problem_log.hpp"

#include <fmt/format.h>

namespace pff {

void ProblemLog::record(std::string text) {
  ++total_;
  if (texts_.size() < kMaxKept) {
    texts_.push_back(std::move(text));
  } else if (texts_.size() == kMaxKept) {
    texts_.push_back(fmt::format("(more than {} problems; the rest are counted but not listed)", kMaxKept));
  }
}

}  // namespace pff
