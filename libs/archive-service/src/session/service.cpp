// service.cpp - construction, opening and closing the archive, and the small session queries.
#include "service/session/service.hpp"
#include "session/open_archive_state.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>

#include "cache/cache_session.hpp"
#include "folders/folder_tree.hpp"
#include "links/external_link.hpp"
#include "search/sqlite_index_store.hpp"
#include "service/errors/item_not_found.hpp"
#include "service/errors/open_errors.hpp"
#include "session/item_id.hpp"

namespace service {
namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time comes from the steady clock, which never runs backwards, so the difference cannot
// be negative and the cast to unsigned loses nothing. Part milliseconds are dropped: 1.9 ms gives
// 1.
std::uint64_t whole_ms_since(Clock::time_point start) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

ApiError file_not_found(std::string_view name) {
  return ApiError::with_message(
      ApiErrorCode::NOT_FOUND, "File not found",
      fmt::format("“{}” could not be found. It may have been moved, renamed or deleted.", name),
      "Choose the file again.");
}

ApiError ost_not_supported(std::string_view name) {
  return ApiError::with_message(
      ApiErrorCode::OST_NOT_SUPPORTED, "OST files are not supported",
      fmt::format("“{}” is an offline Outlook data file (OST). This version opens PST files only.", name),
      "In Outlook, export the mailbox to a PST file (File › Open & Export › Import/Export), then open that PST here.");
}

// Wraps a plain filesystem error as a PstOpenError::Io, so that a failed status check goes through
// the same map_open_error as a failure to open the source.
ApiError io_error(std::string_view name, const std::error_code& error) {
  const std::string description = error.message();
  return map_open_error(
      name, archive::PstOpenError{archive::PstOpenError::Io{description}, "could not read the file: " + description});
}

std::string problems_warning(std::size_t count) {
  return fmt::format(
      "Part of the archive's internal index could not be read ({} problem(s)). Some items may be missing from the "
      "folders. The file was not changed.",
      count);
}

// Expects recorded_end to be larger than file_size; open_checked calls it only then. A header end
// of 1000 with 800 bytes on disk gives a warning that names both numbers.
std::string cut_short_warning(std::uint64_t recorded_end, std::uint64_t file_size) {
  return fmt::format(
      "The file is cut short: its header says it ends at {} bytes, but only {} bytes are present. Items stored "
      "past the end cannot be read. If the file was copied or downloaded, copy it again. The file was not changed.",
      recorded_end, file_size);
}

}  // namespace

std::string_view support_level_text(SupportLevel level) noexcept {
  return level == SupportLevel::Experimental ? "experimental" : "supported";
}

// cache_dir_ is read from config_, not from the parameter, which has been moved from by then. This
// relies on config_ being declared before cache_dir_, since members are initialised in declaration
// order.
Service::Service(ServiceConfig config, IndexProgressListener index_listener)
    : config_(std::move(config)), cache_dir_(config_.cache_dir), index_listener_(std::move(index_listener)) {
  std::error_code ignored;
  // A failure here does not stop construction. If no cache session can be made later, open_checked
  // still opens the archive, with a failed indexer in place of search.
  std::filesystem::create_directories(cache_dir_, ignored);
  // The sweep runs before this service has created any cache session of its own.
  sweep_report_ = sweep_cache_dir(cache_dir_);
}

// Closing here stops a running export and cancels the indexer while the members they use still
// exist.
Service::~Service() { close_archive(); }

// Closes the current archive before the new path is checked, so a failed open leaves no archive
// open. The checks and the building happen in open_checked; this method adds the usage events
// around it.
std::expected<OpenedArchive, ApiError> Service::open_archive(std::string_view text) {
  config_.analytics.emit(UsageEvent{OpenRequested{}});
  // Used only by the OpenFailed event. It stays empty when the size cannot be read, for example
  // because the file is missing.
  std::optional<std::uint64_t> file_size;
  {
    std::error_code error;
    const auto size = std::filesystem::file_size(std::filesystem::path(text), error);
    if (!error) file_size = size;
  }
  // Taken before close_archive, so opened_in_ms also includes the time spent closing the previous
  // archive.
  const auto started = Clock::now();
  close_archive();

  const std::filesystem::path path(text);
  auto opened = open_checked(path, text, started);
  if (opened) {
    // The session starts only after a successful open and before ArchiveOpened is emitted;
    // close_archive ends it.
    config_.analytics.start_session();
    const auto& summary = opened->archive;
    config_.analytics.emit(
        UsageEvent{ArchiveOpened{summary.size_bytes, summary.item_count, summary.folder_count, summary.opened_in_ms}});
  } else {
    config_.analytics.emit(UsageEvent{OpenFailed{file_size, open_failure_category(opened.error().code)}});
  }
  return opened;
}

// Checks the path, opens the source, builds the folder tree, starts the indexer and only then
// publishes the new state in archive_slot_. Every error return comes before the generation is
// taken and the thread started, so a refused file leaves nothing to undo.
std::expected<OpenedArchive, ApiError> Service::open_checked(const std::filesystem::path& path, std::string_view text,
                                                             Clock::time_point started) {
  const std::string name = display_name(path);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // Tested before the error code, because a missing file can set that as well and would then be
  // reported as a read error.
  if (status.type() == std::filesystem::file_type::not_found) return std::unexpected(file_not_found(name));
  if (error) return std::unexpected(io_error(name, error));
  if (std::filesystem::is_directory(status)) return std::unexpected(not_a_pst_error(name, kFolderPhrase));

  auto source = archive::ArchiveSource::open(path);
  if (!source) return std::unexpected(map_open_error(name, source.error()));
  const archive::SourceInfo info = source->info();
  // Whether the file is an OST is known only from the opened source, not from its name, so this
  // check has to follow the open.
  if (info.is_ost && !config_.ost_enabled) return std::unexpected(ost_not_supported(name));

  // fetch_add returns the old count, so a count of 4 gives generation 5. The number goes into each
  // id handed out, and find_item parses ids against it, which ties them to this one open.
  const std::uint64_t generation = open_count_.fetch_add(1) + 1;
  // The tree and the item ids are read without a lock because the source is still local to this
  // call. Once it is moved into SharedSource and the indexer starts, reads have to hold its mutex.
  FolderTree tree =
      build_folder_tree(*source, [generation](std::uint32_t nid) { return format_item_id(generation, nid); });
  std::vector<std::uint32_t> items = source->item_ids();
  // Counted now because items is moved into the indexer, while the failure path still needs the
  // total.
  const std::uint64_t total = items.size();
  auto shared = std::make_shared<SharedSource>(std::move(*source));
  auto folders = std::make_shared<const FolderIndex>(std::move(tree.folder_index));

  std::optional<CacheSession> session;
  auto created = create_cache_session(cache_dir_);
  // A missing search cache does not fail the open: the archive gets a failed indexer that carries
  // the reason, and folders and messages stay readable.
  auto indexer = [&] {
    if (!created) {
      return failed_indexer(fmt::format("the private search cache could not be created: {}", created.error()), total,
                            index_listener_);
    }
    // The session is kept outside the lambda because it moves into OpenArchiveState below, next to
    // the indexer whose database path came from it.
    session.emplace(std::move(*created));
    auto store = std::make_shared<SqliteIndexStore>(session->db_path(), true);
    // shared and folders are passed as shared pointers and moved into the state only later, so the
    // indexer and the open archive refer to the same objects.
    return start_indexer(std::move(store), shared, folders, std::move(items), index_listener_);
  }();

  ArchiveSummary summary;
  summary.path = std::string(text);
  summary.file_name = name;
  // The summary is filled from the copied info, not from the source, which the indexer thread may
  // already be reading.
  summary.size_bytes = info.file_size;
  summary.format_label =
      info.is_ost ? "Offline Outlook data file (OST, development only)" : "Outlook data file (Unicode PST)";
  summary.support_level = info.is_ost ? SupportLevel::Experimental : SupportLevel::Supported;
  summary.folder_count = info.folder_count;
  summary.item_count = info.item_count;
  summary.hidden_item_count = info.associated_count;
  if (info.recorded_end > info.file_size)
    summary.warnings.push_back(cut_short_warning(info.recorded_end, info.file_size));
  if (!info.problems.empty()) summary.warnings.push_back(problems_warning(info.problems.size()));
  summary.opened_in_ms = whole_ms_since(started);

  auto archive = std::make_shared<OpenArchiveState>(path, generation, std::move(shared), std::move(folders),
                                                    std::move(indexer), std::move(session));
  {
    // The slot's previous holder (only there when two opens ran at once) is let go after the
    // unlock: releasing it joins its indexer thread.
    std::lock_guard lock(archive_mutex_);
    archive_slot_.swap(archive);
  }
  archive.reset();

  // folder_index was moved out of tree earlier, but nodes and initial_folder are separate members
  // and still intact here.
  OpenedArchive result{std::move(summary), std::move(tree.nodes), std::nullopt};
  if (tree.initial_folder) result.initial_folder_id = format_item_id(generation, *tree.initial_folder);
  return result;
}

// Does nothing to the archive when none is open, so it can be called before every open and again
// from the destructor. The order matters: exports stop first, then the slot is emptied, the usage
// figures are stored, and the indexer is cancelled last.
void Service::close_archive() {
  export_jobs_.stop_running_job();
  std::shared_ptr<OpenArchiveState> archive;
  {
    std::lock_guard lock(archive_mutex_);
    // Only the swap happens under the lock. New calls see no open archive from here on, while
    // calls that already hold the pointer keep the old state alive until they return.
    archive.swap(archive_slot_);
  }
  // Read before end_session and before the state is released, while the indexer can still report
  // its count.
  if (archive) config_.analytics.store_attachments_indexed(archive->indexer.status().attachments);
  // Runs even when no archive was open, hence the early return only after it.
  config_.analytics.end_session();
  if (!archive) return;
  // Announced here when the index was still being built; the thread then announces nothing
  // more, so the page hears of the cancel exactly once.
  archive->indexer.cancel_for_close(index_listener_);
  // Drops this method's reference. The state is destroyed here unless another call still holds it,
  // in which case the last holder destroys it.
  archive.reset();
}

// Returns a shared pointer copied under the lock, so the caller can go on using the archive
// without the lock even if it is closed meanwhile.
std::expected<std::shared_ptr<OpenArchiveState>, ApiError> Service::current_archive() const {
  std::lock_guard lock(archive_mutex_);
  if (archive_slot_) return archive_slot_;
  return std::unexpected(ApiError::make(ApiErrorCode::NO_ARCHIVE_OPEN, "No archive is open",
                                        "Open a mail archive first.",
                                        "Choose Open archive, or drop a PST file onto the window."));
}

// Only parses the id against the archive's generation and does not look the item up, so success
// does not prove that the item exists. A malformed id gives the ordinary not-found error.
std::expected<std::uint32_t, ApiError> Service::find_item(const OpenArchiveState& archive, std::string_view id) {
  if (const auto nid = parse_item_id(id, archive.generation)) return *nid;
  return std::unexpected(item_not_found_error());
}

// Without an open archive this returns a default IndexStatus instead of an error.
IndexStatus Service::index_status() const {
  const auto archive = current_archive();
  return archive ? (*archive)->indexer.status() : IndexStatus{};
}

AppInfo Service::app_info(std::string_view version) const {
  return AppInfo{std::string(version), "linux", config_.ost_enabled};
}

void Service::track_event(const UiEvent& event) {
  config_.analytics.count(UsageCounter::exports_requested);
  if (const auto* bulk = std::get_if<BulkExportClick>(&event)) {
    config_.analytics.emit(UsageEvent{BulkExportClicked{bulk->format, bulk->scope}});
  } else if (const auto* extract = std::get_if<ExtractAllClick>(&event)) {
    config_.analytics.emit(UsageEvent{ExtractAllClicked{extract->scope}});
  }
}

void Service::set_export_listener(ExportProgressListener listener) {
  export_jobs_.set_progress_listener(std::move(listener));
}

std::expected<void, ApiError> Service::cancel_export_job() { return export_jobs_.cancel_export_job(); }

std::optional<ExportJob> Service::export_job_status() const { return export_jobs_.export_job_status(); }

std::expected<std::string, ApiError> Service::check_external_link(std::string_view link) {
  // The namespace has to be spelled out: the bare name would find this member first and call it
  // again without end.
  return service::check_external_link(link);
}

}  // namespace service
