// early_disk_flush.hpp - forces a run's written bytes to the disk every so often on a thread of
// its own, so that the forced writes at the run's end wait for the last stretch only.
//
// Asking the system to start writing a file out (as the mbox files do every few megabytes) moves
// the bytes to the disk device, but a device with a write cache of its own (a drive's, or the
// host's page cache under a virtual machine) may hold them until it is told to flush. The first
// forced write of the run's end then waits for everything the run wrote at once: on a virtual
// disk, about a quarter of a second for 450 MB. A forced write every `every` bytes, while the
// run goes on, lets the device empty its cache at the pace the run fills it.
//
// The writing thread reports each write; when `every` more bytes have been written, the file is
// opened again (a descriptor of its own for the same file) and handed to the flushing thread,
// which forces it to disk and closes it. At most one flush runs at a time; bytes written while
// one runs count towards the next. What the early flush finds is never reported: a write-back
// error is told to every descriptor that was open when it happened, so the writer's own forced
// write at the file's close still sees it.
//
//   archive::EarlyDiskFlush flush(32 << 20);
//   // on the writing thread, after each write to descriptor fd:
//   flush.written(fd, bytes);
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "export/unique_fd.hpp"

namespace archive {

class EarlyDiskFlush {
 public:
  /// Forces a file's data to disk; returns 0 or -1 with errno, as fdatasync does.
  using SyncFunction = std::function<int(int fd)>;

  /// Flushes after every `every` bytes written (at least 1); `sync` is fdatasync unless a test
  /// watches what is flushed.
  explicit EarlyDiskFlush(std::uint64_t every, SyncFunction sync = {});
  EarlyDiskFlush(const EarlyDiskFlush&) = delete;
  EarlyDiskFlush& operator=(const EarlyDiskFlush&) = delete;
  /// Waits for a flush under way; a descriptor not yet flushed is closed unflushed.
  ~EarlyDiskFlush();

  /// On the writing thread alone: `bytes` more were written to descriptor `fd`, which stays
  /// open at least until this returns.
  void written(int fd, std::uint64_t bytes);

 private:
  void serve(const std::stop_token& stop);

  std::uint64_t every_;
  SyncFunction sync_;
  std::uint64_t since_last_ = 0;  // the writing thread's alone
  bool cannot_reopen_ = false;    // the writing thread's alone
  std::mutex mutex_;
  std::condition_variable_any wake_;
  UniqueFd pending_;     // guarded by mutex_: handed over, not yet taken
  bool busy_ = false;    // guarded by mutex_: a descriptor handed over and not yet closed
  std::jthread thread_;  // last: it ends before the members it uses; started on the first flush
};

}  // namespace archive
