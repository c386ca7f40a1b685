// export_options.hpp - what the job controller hands to a bulk exporter, and what an exporter
// reports back while it runs.
//
//   archive::ExportOptions options;
//   options.item_ids = std::vector<std::uint32_t>{0x200024, 0x200044};
//   options.cancel = std::make_shared<std::atomic<bool>>(false);
//   options.progress = [](const archive::ExportProgress& p) { show(p.done, p.total); };
//   auto report = archive::export_items(source, destination, /*mbox=*/false, options);
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace archive {

/// archive::ExportProgress: items processed so far, items to process, and attachment records
/// made so far. Reported once before the first item (done 0) and after each item.
struct ExportProgress {
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  std::uint64_t attachments = 0;

  friend bool operator==(const ExportProgress&, const ExportProgress&) = default;
};

/// Called on the exporter's thread, synchronously; throttling is the caller's business.
using ExportProgressCallback = std::function<void(const ExportProgress&)>;

/// archive::ExportOptions
struct ExportOptions {
  /// The node ids to export, in this order; absent: every item of the archive in ascending
  /// order. An id named twice is exported once, at its first place.
  std::optional<std::vector<std::uint32_t>> item_ids;
  /// Told of the progress; may be empty.
  ExportProgressCallback progress;
  /// Read once before each item; once set, the run stops and closes normally. The exporter
  /// never clears it. May be null.
  std::shared_ptr<const std::atomic<bool>> cancel;
  /// When present, the nanoseconds the run spends forcing its output files to disk are added
  /// here (for measurements; the exporters work the same without it).
  std::shared_ptr<std::atomic<std::uint64_t>> sync_nanoseconds;
  /// The threads that convert and write EML files, or read and convert mbox messages, beside
  /// the exporter's own (at most 64, and one for every 8 descriptors the process may open);
  /// absent: for EML that most (they mostly wait for the disk), for mbox one less than the
  /// cores the process may run on, from 2 to 4; 0: every item read, converted and written on
  /// the exporter's thread, one after another. The output is the same either way.
  std::optional<std::size_t> worker_threads;
};

}  // namespace archive
