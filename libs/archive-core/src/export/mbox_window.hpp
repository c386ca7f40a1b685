// mbox_window.hpp - how many mbox items the exporter's thread keeps started and not yet
// appended: the workers' slack, bounded by what the converted messages held meanwhile take.
//
// The exporter's thread appends in item order, so it waits whenever the oldest batch is still
// being converted; a worker that has finished the batches it was given waits too once the
// window is full. With two batches per worker in flight, on two cores both waited together
// about a fifth of the run. More batches in flight let the workers run ahead through uneven
// batches, but every converted message is held until its turn, within one shared budget, and a
// message that finds the budget spent is converted a second time in its turn. So the window
// grows from two batches per worker towards sixteen only as far as half the budget holds that
// many messages of the average size appended so far.
//
//   archive::MboxWindow window(workers, batch, held_budget);
//   while (pending.size() >= window.items()) commit_oldest();  // which calls window.appended
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive {

class MboxWindow {
 public:
  static constexpr std::size_t kFewestBatchesPerWorker = 2;
  static constexpr std::size_t kMostBatchesPerWorker = 16;

  MboxWindow(std::size_t workers, std::size_t batch, std::size_t held_budget) noexcept;

  /// The most items started and not yet appended, now.
  [[nodiscard]] std::size_t items() const noexcept { return items_; }
  /// An item was appended whose converted message took `bytes` (or would have, when it was
  /// converted again in its turn).
  void appended(std::uint64_t bytes) noexcept;

 private:
  std::size_t fewest_;
  std::size_t most_;
  std::size_t room_;  // the part of the held budget the window plans for
  std::uint64_t appended_items_ = 0;
  std::uint64_t appended_bytes_ = 0;
  std::size_t items_;
};

}  // namespace archive
