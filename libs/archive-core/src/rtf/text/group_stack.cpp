// group_stack.cpp - saving and restoring group state with a capped depth.
#include "rtf/text/group_stack.hpp"

namespace archive::rtf {

void GroupStack::open() {
  if (saved_.size() >= kMaxRtfGroupDepth) {
    ++untracked_depth_;
    return;
  }
  saved_.push_back(current_);
}

void GroupStack::close() noexcept {
  if (untracked_depth_ > 0) {
    --untracked_depth_;
    return;
  }
  if (saved_.empty()) return;
  current_ = saved_.back();
  saved_.pop_back();
}

}  // namespace archive::rtf
