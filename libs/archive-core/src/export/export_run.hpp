// export_run.hpp - what the bulk exporters share around their item loops: opening a run
// (destination check, item list, ledger, source problems, manifest), the manifest rows,
// progress and cancel, forcing files to disk, and the closing steps that leave manifest.csv
// and export-report.json.
//
//   auto run = ExportRun::open(source, destination, "eml", kHeader, options);
//   if (!run) return std::unexpected(run.error());
//   for (std::size_t i = 0; i < run->items().size() && !run->cancel_requested(); ++i) { ... }
//   if (auto closed = run->close_manifest(); !closed) return std::unexpected(closed.error());
//   return std::move(*run).finish();
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archive/export/export_options.hpp"
#include "archive/io/buffered_file_sink.hpp"
#include "archive/io/file_identity.hpp"
#include "archive/ledger/export_ledger.hpp"
#include "archive/source/archive_source.hpp"

namespace archive {

class ExportRun {
 public:
  /// The opening steps, in order: `check_output_location`; the item list (the options' ids
  /// without repeats, else every item); the source text; the ledger ("cannot create report
  /// files: {}"); one SOURCE_INDEX failure per problem the archive recorded while opening;
  /// "manifest.csv.partial" with `manifest_header` ("manifest: {}"); the first progress call.
  [[nodiscard]] static std::expected<ExportRun, std::string> open(ArchiveSource& source,
                                                                  const std::filesystem::path& destination,
                                                                  std::string format, std::string_view manifest_header,
                                                                  const ExportOptions& options);

  [[nodiscard]] const std::vector<std::uint32_t>& items() const noexcept { return items_; }
  [[nodiscard]] std::uint64_t total() const noexcept { return items_.size(); }
  [[nodiscard]] const std::string& source_text() const noexcept { return source_text_; }
  /// The source text as a manifest field, quoted once for every row of the run.
  [[nodiscard]] const std::string& source_field() const noexcept { return source_field_; }
  [[nodiscard]] const std::filesystem::path& destination() const noexcept { return destination_; }
  /// The source archive's file: no output may be it.
  [[nodiscard]] const std::optional<FileIdentity>& archive_identity() const noexcept { return archive_; }
  [[nodiscard]] ExportLedger& ledger() noexcept { return ledger_; }

  /// Reads the cancel flag; when it is set, marks the ledger cancelled and returns true.
  [[nodiscard]] bool cancel_requested();

  /// Reports (done, total, attachment records so far) when there is a callback.
  void progress(std::uint64_t done);

  /// Appends one manifest row; the first failure is kept for the closing warning.
  void write_row(std::string_view row);

  /// `file` relative to the destination (the whole path when it lies elsewhere), as text.
  [[nodiscard]] std::string output_path_text(const std::filesystem::path& file) const;

  /// Creates `folder`, which lies below the destination, with its missing parents, once per
  /// run (a folder the run made is taken to stay), each level made and entered relative to
  /// the one above so that no link at any level is followed (`make_folders_below`); the
  /// error's text on failure.
  [[nodiscard]] std::expected<void, std::string> make_folder(const std::filesystem::path& folder);

  /// Forces `file` to disk, counting the time when the options ask for it.
  [[nodiscard]] std::expected<void, WriteError> sync(BufferedFileSink& file);
  /// Flushes, forces to disk and closes `file`; the first failure.
  [[nodiscard]] std::expected<void, WriteError> sync_and_close(BufferedFileSink& file);
  /// The same for every one of `files`, on a few threads at once: each file's forced write
  /// waits for a commit of the file system's journal, and files that wait together share one.
  /// Each file's first failure, in order.
  [[nodiscard]] std::vector<std::expected<void, WriteError>> sync_and_close_all(
      std::span<BufferedFileSink* const> files);

  /// Flushes, forces to disk and closes the manifest; records MANIFEST_WRITE "manifest.csv
  /// may be incomplete: {}" for the first row error or else a failure of this step; renames
  /// the manifest into place (its failure aborts the run with the system's text).
  [[nodiscard]] std::expected<void, std::string> close_manifest();

  /// Finishes the ledger and writes export-report.json through its partial file.
  [[nodiscard]] std::expected<ExportReport, std::string> finish() &&;

 private:
  /// `path` relative to the destination, or nothing when it does not lie below it.
  [[nodiscard]] std::optional<std::filesystem::path> below_destination(const std::filesystem::path& path) const;

  ExportRun(ExportLedger ledger, const ExportOptions& options) : ledger_(std::move(ledger)), options_(&options) {}

  ExportLedger ledger_;
  const ExportOptions* options_;
  std::vector<std::uint32_t> items_;
  std::string source_text_;
  std::string source_field_;
  std::filesystem::path destination_;
  std::optional<FileIdentity> archive_;
  std::unique_ptr<BufferedFileSink> manifest_;
  std::optional<std::string> manifest_error_;
  std::unordered_set<std::string> made_folders_;
};

/// A text's `csv_field` form, or the quoted empty text when there is none.
[[nodiscard]] std::string quoted(const std::optional<std::string>& text);

/// The names joined with "/".
[[nodiscard]] std::string joined_folder(const std::vector<std::string>& names);

}  // namespace archive
