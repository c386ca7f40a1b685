// export_run.cpp - the opening and closing steps every bulk export run goes through.
#include "export/export_run.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include <fmt/core.h>

#include "archive/export/csv_field.hpp"
#include "archive/export/item_list.hpp"
#include "archive/export/output_location.hpp"
#include "archive/export/partial_file.hpp"
#include "archive/ledger/report_writer.hpp"
#include "export/unique_fd.hpp"
#include "io/folders_below.hpp"
#include "io/output_descriptor.hpp"
#include "text/utf8.hpp"

namespace archive {

namespace {

constexpr std::string_view kManifestPartial = "manifest.csv.partial";
constexpr std::string_view kManifest = "manifest.csv";
constexpr std::string_view kReport = "export-report.json";
constexpr std::size_t kReportStartCapacity = 128;
/// A long run's manifest grows by tens of megabytes; written out as it grows, it does not hold
/// up the forced write at the run's end.
constexpr std::uint64_t kManifestWritebackEvery = std::uint64_t{2} << 20;
/// Files closed at once at the end of a run: enough for their forced writes to share a few
/// journal commits.
constexpr std::size_t kMostClosingThreads = 16;

std::vector<std::uint32_t> run_item_list(const ArchiveSource& source, const ExportOptions& options) {
  if (options.item_ids) return without_repeated_ids(*options.item_ids);
  std::vector<std::uint32_t> ids = source.item_ids();
  // Every item in ascending node id order, whatever order the model keeps them in.
  std::sort(ids.begin(), ids.end());
  return without_repeated_ids(ids);
}

}  // namespace

std::expected<ExportRun, std::string> ExportRun::open(ArchiveSource& source, const std::filesystem::path& destination,
                                                      std::string format, std::string_view manifest_header,
                                                      const ExportOptions& options) {
  if (auto checked = check_output_location(source.path(), destination); !checked) {
    return std::unexpected(checked.error());
  }
  // The archive's identity is taken once: every file the run opens or replaces is compared
  // with it, so no name (a hard link, a partial name, a generated one) can reach the archive.
  errno = 0;
  std::optional<FileIdentity> archive = file_identity(source.path());
  if (!archive) return std::unexpected(fmt::format("source: {}", system_error_text(errno)));

  std::vector<std::uint32_t> items = run_item_list(source, options);
  std::string source_text = text::utf8::to_valid_utf8(source.path().string());

  auto ledger =
      ExportLedger::create(std::move(format), source_text, items, source.associated_count(), destination, archive);
  if (!ledger) return std::unexpected(fmt::format("cannot create report files: {}", ledger.error()));

  ExportRun run(std::move(*ledger), options);
  run.items_ = std::move(items);
  run.source_field_ = csv_field(source_text);
  run.source_text_ = std::move(source_text);
  run.destination_ = destination;
  run.archive_ = archive;

  for (const std::string& problem : source.info().problems) {
    run.ledger_.add_source_problem();
    run.ledger_.notice(NoticeKind::Failure,
                       Notice{std::nullopt, "SOURCE_INDEX",
                              fmt::format("archive index problem; items may not have been enumerated: {}", problem)});
  }

  auto manifest = BufferedFileSink::create(
      destination / kManifestPartial, {.keep_away_from = archive, .start_writeback_every = kManifestWritebackEvery});
  if (!manifest) return std::unexpected(fmt::format("manifest: {}", manifest.error().message));
  run.manifest_ = std::move(*manifest);
  run.write_row(manifest_header);
  run.progress(0);
  return run;
}

bool ExportRun::cancel_requested() {
  if (!options_->cancel || !options_->cancel->load()) return false;
  ledger_.mark_cancelled();
  return true;
}

void ExportRun::progress(std::uint64_t done) {
  if (options_->progress) options_->progress(ExportProgress{done, total(), ledger_.attachment_total()});
}

void ExportRun::write_row(std::string_view row) {
  if (auto written = manifest_->write_all(row); !written && !manifest_error_) {
    manifest_error_ = written.error().message;
  }
}

std::optional<std::filesystem::path> ExportRun::below_destination(const std::filesystem::path& path) const {
  auto at = path.begin();
  for (const auto& component : destination_) {
    if (component.empty()) continue;  // the empty last component of a destination ending in "/"
    if (at == path.end() || *at != component) return std::nullopt;
    ++at;
  }
  std::filesystem::path relative;
  for (; at != path.end(); ++at) relative /= *at;
  return relative;
}

std::string ExportRun::output_path_text(const std::filesystem::path& file) const {
  const std::optional<std::filesystem::path> relative = below_destination(file);
  return text::utf8::to_valid_utf8(relative ? relative->string() : file.string());
}

std::expected<void, std::string> ExportRun::make_folder(const std::filesystem::path& folder) {
  if (made_folders_.contains(folder.native())) return {};
  const std::optional<std::filesystem::path> relative = below_destination(folder);
  // Every folder a run makes is named below its destination; anything else is refused rather
  // than made with links followed.
  if (!relative) return std::unexpected(system_error_text(EINVAL));
  if (auto made = make_folders_below(destination_, *relative); !made) return made;
  made_folders_.insert(folder.native());
  return {};
}

std::expected<void, WriteError> ExportRun::sync(BufferedFileSink& file) {
  const auto start = std::chrono::steady_clock::now();
  auto synced = file.sync();
  if (options_->sync_nanoseconds) {
    const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    options_->sync_nanoseconds->fetch_add(static_cast<std::uint64_t>(spent.count()));
  }
  return synced;
}

std::expected<void, WriteError> ExportRun::sync_and_close(BufferedFileSink& file) {
  auto done = file.flush();
  if (done) done = sync(file);
  auto closed = file.close();
  if (!done) return done;
  return closed;
}

std::vector<std::expected<void, WriteError>> ExportRun::sync_and_close_all(std::span<BufferedFileSink* const> files) {
  std::vector<std::expected<void, WriteError>> results(files.size());
  std::atomic<std::size_t> next{0};
  const auto close_files = [&] {
    for (std::size_t i = next++; i < files.size(); i = next++) results[i] = sync_and_close(*files[i]);
  };
  {
    std::vector<std::jthread> threads;
    const std::size_t count = std::min(files.size(), kMostClosingThreads);
    // The calling thread closes files too, so a single file needs no thread at all.
    for (std::size_t i = 1; i < count; ++i) threads.emplace_back(close_files);
    close_files();
  }
  return results;
}

std::expected<void, std::string> ExportRun::close_manifest() {
  auto closed = sync_and_close(*manifest_);
  std::optional<std::string> problem = std::move(manifest_error_);
  if (!problem && !closed) problem = closed.error().message;
  if (problem) {
    ledger_.notice(NoticeKind::Warning,
                   Notice{std::nullopt, "MANIFEST_WRITE", fmt::format("manifest.csv may be incomplete: {}", *problem)});
  }
  return rename_into_place(destination_ / kManifestPartial, destination_ / kManifest, archive_);
}

std::expected<ExportReport, std::string> ExportRun::finish() && {
  ExportReport report = std::move(ledger_).finish();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(kReportStartCapacity);
  if (auto written = write_report(report, bytes); !written) {
    return std::unexpected(fmt::format("{}: {}", kReport, written.error()));
  }
  if (auto saved = write_file_via_partial(destination_ / kReport, bytes, archive_); !saved) {
    return std::unexpected(saved.error());
  }
  return report;
}

std::string quoted(const std::optional<std::string>& text) { return csv_field(text ? *text : std::string_view()); }

std::string joined_folder(const std::vector<std::string>& names) {
  std::string joined;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) joined.push_back('/');
    joined += names[i];
  }
  return joined;
}

}  // namespace archive
