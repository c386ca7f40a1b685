// large_buffer.hpp - memory for the reader's largest arrays, mapped in whole 2 MiB units and
// advised to use huge pages where the system offers them.
//
// An array of tens of megabytes written once, as the block index of a large archive is, costs
// one page fault for every 4 KiB it touches; on a virtual machine each of those can cost more
// than the entries written into the page. With huge pages the same array costs a fault per
// 2 MiB. Where the system has no huge pages the advice is ignored and the memory behaves as
// any other.
#pragma once

#include <cstddef>

namespace pff::detail {

class LargeBuffer {
 public:
  /// The unit the size is rounded up to and the address aligned to.
  static constexpr std::size_t kUnit = std::size_t{2} << 20;

  /// At least `bytes` bytes of zeroed memory; throws std::bad_alloc when the system has none,
  /// as `operator new` does.
  explicit LargeBuffer(std::size_t bytes);
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  ~LargeBuffer();

  [[nodiscard]] void* data() const noexcept { return data_; }
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

/// Advises huge pages for the whole 2 MiB units inside the `bytes` bytes at `data`: memory an
/// allocator gave for a large array, before the array is written there.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

}  // namespace pff::detail
