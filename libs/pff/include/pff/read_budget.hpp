// read_budget.hpp - a limit on the bytes one read may copy out of a file into values.
//
// A crafted file can point many properties or table cells at one stored value, so that reading
// them one by one copies the same bytes again and again: a file of 88 KB can ask for gigabytes.
// Every context read and every item read therefore copies its values through a `ReadBudget`
// whose limit is what the file can hold (`PstFile::decoded_capacity`). An intact file never
// needs more, since each of its values lies in bytes of its own; past the limit a value becomes
// `Unreadable` with `refusal_text`, and the refusals are counted so a reader can say so.
//
// Usage:
//   pff::ReadBudget budget(pst.decoded_capacity());
//   auto pc = pff::PropertyContext::open(pst, bid_data, bid_sub, {}, budget);
//   if (budget.refused() > 0) warn(...);
#pragma once

#include <cstdint>
#include <string>

namespace pff {

class ReadBudget {
 public:
  explicit ReadBudget(std::uint64_t limit) noexcept : limit_(limit) {}

  /// Takes `bytes` from what is left. When fewer are left nothing is taken, the refusal is
  /// counted and the answer is false.
  [[nodiscard]] bool take(std::uint64_t bytes) noexcept;

  /// The `Unreadable` text of a value of `bytes` that `take` refused. Refusals come in runs of
  /// one size (thousands of cells naming one value), so the last text is kept and reused.
  [[nodiscard]] const std::string& refusal_text(std::uint64_t bytes);

  [[nodiscard]] std::uint64_t limit() const noexcept { return limit_; }
  [[nodiscard]] std::uint64_t used() const noexcept { return used_; }
  /// How many values `take` refused.
  [[nodiscard]] std::uint64_t refused() const noexcept { return refused_; }

 private:
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
  std::uint64_t refused_ = 0;
  std::string refusal_;  // the last refusal text, for a value of refusal_bytes_ with used_ copied
  std::uint64_t refusal_bytes_ = 0;
  std::uint64_t refusal_used_ = 0;
};

}  // namespace pff
