// allocation_counter.cpp - replacement global operators new and delete that count the bytes
// held; the aligned and array forms are left to the library, which pairs them with each other.
// The non-throwing new is replaced too: what it returns (a sort's scratch buffer, say) is freed
// through the plain delete, which is ours.
#include "allocation_counter.hpp"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// The counters must be global: operator new has no other place to keep them.
std::atomic<std::uint64_t> held{0};
std::atomic<std::uint64_t> peak{0};
std::atomic<std::uint64_t> base{0};

void count_in(void* block) noexcept {
  const std::uint64_t now =
      held.fetch_add(malloc_usable_size(block), std::memory_order_relaxed) + malloc_usable_size(block);
  std::uint64_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
}

void count_out(void* block) noexcept { held.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed); }

}  // namespace

namespace allocation_counter {

void restart_peak() noexcept {
  const std::uint64_t now = held.load(std::memory_order_relaxed);
  base.store(now, std::memory_order_relaxed);
  peak.store(now, std::memory_order_relaxed);
}

std::uint64_t peak_since_restart() noexcept {
  return peak.load(std::memory_order_relaxed) - base.load(std::memory_order_relaxed);
}

}  // namespace allocation_counter

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  count_in(block);
  return block;
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) count_in(block);
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  count_out(block);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
