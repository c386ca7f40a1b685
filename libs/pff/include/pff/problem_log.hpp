// problem_log.hpp - non-fatal damage found while reading a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pff {

/// Keeps the first 200 problem texts and counts all of them. The 201st problem adds one
/// overflow line instead of its text; later texts are dropped but still counted. The overflow
/// line itself is not counted, so the list never holds more than 201 entries.
class ProblemLog {
 public:
  static constexpr std::size_t kMaxKept = 200;

  void record(std::string text);

  [[nodiscard]] const std::vector<std::string>& texts() const noexcept { return texts_; }
  [[nodiscard]] std::uint64_t total() const noexcept { return total_; }
  [[nodiscard]] bool empty() const noexcept { return total_ == 0; }

 private:
  std::vector<std::string> texts_;
  std::uint64_t total_ = 0;
};

}  // namespace pff
