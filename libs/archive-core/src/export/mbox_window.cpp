// mbox_window.cpp - the window grows with the messages' average size so far.
#include "export/mbox_window.hpp"

#include <algorithm>

namespace archive {

MboxWindow::MboxWindow(std::size_t workers, std::size_t batch, std::size_t held_budget) noexcept
    : fewest_(std::max<std::size_t>(kFewestBatchesPerWorker * workers * batch, 1)),
      most_(std::max(kMostBatchesPerWorker * workers * batch, fewest_)),
      room_(held_budget / 2),
      items_(fewest_) {}

void MboxWindow::appended(std::uint64_t bytes) noexcept {
  ++appended_items_;
  appended_bytes_ += bytes;
  const std::uint64_t average = std::max<std::uint64_t>(appended_bytes_ / appended_items_, 1);
  items_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(room_ / average, fewest_, most_));
}

}  // namespace archive
