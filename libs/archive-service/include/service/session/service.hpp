// service.hpp - the one object behind every command: it opens and closes the archive, hands out
// the open archive to its methods, and answers the small questions about it.
//
// Shared between the shell and the commands running at the moment; it lives until the process
// ends. Every operation runs on its caller's thread. Its methods take their own reference to the
// open archive first (`current_archive`) and keep it to their end.
//
//   auto config = service::ServiceConfig::over(data_dir / "search-index");
//   service::Service svc(std::move(config), [](const service::IndexStatus& s) { emit(s); });
//   auto opened = svc.open_archive("/home/me/mail.pst");
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "service/cache/cache_sweep.hpp"
#include "service/errors/api_error.hpp"
#include "service/export/export_jobs.hpp"
#include "service/export/export_scope.hpp"
#include "service/listing/message_page.hpp"
#include "service/save/saved_attachment.hpp"
#include "service/save/saved_eml.hpp"
#include "service/search/index_status.hpp"
#include "service/search/search_result.hpp"
#include "service/session/archive_summary.hpp"
#include "service/session/service_config.hpp"
#include "service/session/ui_event.hpp"
#include "service/view/message_view.hpp"

namespace service {

/// The open archive is the service's own (`session/open_archive_state.hpp`); the shell only holds it.
struct OpenArchiveState;

class Service {
 public:
  /// Creates and sweeps the cache folder; never fails (a folder that cannot be made is reported
  /// by the first open's index status).
  Service(ServiceConfig config, IndexProgressListener index_listener);
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  ~Service();

  [[nodiscard]] std::expected<OpenedArchive, ApiError> open_archive(std::string_view path);
  void close_archive();
  [[nodiscard]] std::expected<std::shared_ptr<OpenArchiveState>, ApiError> current_archive() const;
  [[nodiscard]] static std::expected<std::uint32_t, ApiError> find_item(const OpenArchiveState& archive,
                                                                        std::string_view id);
  [[nodiscard]] IndexStatus index_status() const;
  [[nodiscard]] AppInfo app_info(std::string_view version) const;
  void track_event(const UiEvent& event);
  void set_export_listener(ExportProgressListener listener);

  [[nodiscard]] std::expected<MessagePage, ApiError> list_messages(std::string_view folder_id, std::uint64_t offset,
                                                                   std::uint64_t limit);
  [[nodiscard]] std::expected<SearchResult, ApiError> search(std::string_view query, std::uint64_t offset,
                                                             std::uint64_t limit);
  [[nodiscard]] std::expected<MessageView, ApiError> get_message(std::string_view id,
                                                                 std::span<const std::uint64_t> embedded_path);
  /// Saves attachment `index` of the message that `embedded_path` leads to inside item `id`
  /// to the file `destination` (an absolute path the user chose), through a partial file.
  [[nodiscard]] std::expected<SavedAttachment, ApiError> save_attachment(std::string_view id,
                                                                         std::span<const std::uint64_t> embedded_path,
                                                                         std::uint64_t index,
                                                                         std::string_view destination);
  /// Saves item `id`, or the attached message that `embedded_path` leads to, as an EML file.
  [[nodiscard]] std::expected<SavedEml, ApiError> export_message_eml(std::string_view id,
                                                                     std::span<const std::uint64_t> embedded_path,
                                                                     std::string_view destination);
  [[nodiscard]] static std::expected<std::string, ApiError> check_external_link(std::string_view link);

  /// Checks the destination folder (making it when missing), turns the scope into item ids and
  /// a label, and starts the export job; its snapshot in the preparing state, or why not.
  [[nodiscard]] std::expected<ExportJob, ApiError> start_export(ExportFormat format, const ExportScope& scope,
                                                                std::string_view destination);
  [[nodiscard]] std::expected<void, ApiError> cancel_export_job();
  [[nodiscard]] std::optional<ExportJob> export_job_status() const;

  [[nodiscard]] const CacheSweepReport& sweep_report() const noexcept { return sweep_report_; }
  [[nodiscard]] const Analytics& analytics() const noexcept { return config_.analytics; }

 private:
  [[nodiscard]] std::expected<OpenedArchive, ApiError> open_checked(const std::filesystem::path& path,
                                                                    std::string_view text,
                                                                    std::chrono::steady_clock::time_point started);

  ServiceConfig config_;
  std::filesystem::path cache_dir_;
  IndexProgressListener index_listener_;
  ExportJobs export_jobs_;
  std::atomic<std::uint64_t> open_count_{0};
  mutable std::mutex archive_mutex_;
  std::shared_ptr<OpenArchiveState> archive_slot_;
  CacheSweepReport sweep_report_;
};

}  // namespace service
