// read_item_for_index.cpp - one item read under the source's lock, giving way to the foreground.
#include "read_item_for_index.hpp"

#include <chrono>
#include <mutex>
#include <thread>

namespace service {
namespace {

constexpr std::chrono::milliseconds kForegroundPause{1};

}  // namespace

ItemForIndex read_item_for_index(SharedSource& shared, std::uint32_t nid) {
  // A foreground reader raises the count before it waits for the lock and lowers it once it
  // holds it, so a count above 0 means someone is queued behind us: let them in first.
  while (shared.foreground_waiters.load() != 0) std::this_thread::sleep_for(kForegroundPause);
  const std::lock_guard lock(shared.mutex);
  ItemForIndex read{.folder = shared.source.item_folder(nid).value_or(0), .item = shared.source.read_item(nid)};
  return read;
}

}  // namespace service
