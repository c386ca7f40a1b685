// large_buffer.cpp - the aligned anonymous mapping behind a LargeBuffer.
#include "large_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace pff::detail {

LargeBuffer::LargeBuffer(std::size_t bytes) {
  if (bytes > std::numeric_limits<std::size_t>::max() - 2 * kUnit) throw std::bad_alloc();
  const std::size_t size = (bytes + kUnit - 1) / kUnit * kUnit;
  // One unit more than asked for, so that an aligned run of `size` bytes lies inside; the
  // parts before and after it are given back at once.
  const std::size_t mapped = size + kUnit;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kUnit - 1) / kUnit * kUnit;
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + size;
  if (start + mapped > tail) ::munmap(reinterpret_cast<void*>(tail), start + mapped - tail);
  data_ = reinterpret_cast<void*>(aligned);
  size_ = size;
#ifdef MADV_HUGEPAGE
  // Advice only: a system without huge pages refuses it, and the memory works as it is.
  (void)::madvise(data_, size_, MADV_HUGEPAGE);
#endif
}

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) ::munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

LargeBuffer::~LargeBuffer() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  if (bytes > std::numeric_limits<std::uintptr_t>::max() - start) return;
  const std::uintptr_t first = (start + LargeBuffer::kUnit - 1) / LargeBuffer::kUnit * LargeBuffer::kUnit;
  const std::uintptr_t end = (start + bytes) / LargeBuffer::kUnit * LargeBuffer::kUnit;
  if (end > first) (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace pff::detail
