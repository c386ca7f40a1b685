// usage_event.hpp - the usage events the service hands to its sink, one small record each.
//
// The shell's sink discards every event, so nothing here leaves the process; the events exist
// so that a sink can be plugged in without touching the commands that make them.
//
//   analytics.emit(service::ArchiveOpened{.size_bytes = 1024, .item_count = 3, .folder_count = 2});
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>

#include "service/errors/api_error.hpp"
#include "service/export/export_kinds.hpp"

namespace service {

/// The counts of one usage session, sent when the session ends.
struct SessionSummary {
  std::uint64_t items_opened = 0;
  std::uint64_t items_with_attachments_opened = 0;
  std::uint64_t searches = 0;
  std::uint64_t emls_saved = 0;
  std::uint64_t attachments_saved = 0;
  std::uint64_t attachments_indexed = 0;
  std::uint64_t duration_ms = 0;
  bool exports_requested = false;  // the counter was not zero
  bool exports_started = false;    // the counter was not zero
  friend bool operator==(const SessionSummary&, const SessionSummary&) = default;
};

struct FirstLaunch {
  friend bool operator==(const FirstLaunch&, const FirstLaunch&) = default;
};

struct Launch {
  std::uint64_t launch_count = 0;
  friend bool operator==(const Launch&, const Launch&) = default;
};

struct OpenRequested {
  friend bool operator==(const OpenRequested&, const OpenRequested&) = default;
};

struct ArchiveOpened {
  std::uint64_t size_bytes = 0;
  std::uint64_t item_count = 0;
  std::uint64_t folder_count = 0;
  std::uint64_t opened_in_ms = 0;
  friend bool operator==(const ArchiveOpened&, const ArchiveOpened&) = default;
};

/// Why an open failed, coarser than the error code.
enum class OpenFailureCategory { NotFound, NotPst, UnsupportedFormat, Truncated, Unreadable, Other };

/// NOT_FOUND → NotFound; NOT_A_PST → NotPst; ANSI_UNSUPPORTED, OST_NOT_SUPPORTED and
/// UNKNOWN_VERSION → UnsupportedFormat; HEADER_TRUNCATED → Truncated; IO → Unreadable; any
/// other code → Other.
[[nodiscard]] OpenFailureCategory open_failure_category(ApiErrorCode code) noexcept;

struct OpenFailed {
  std::optional<std::uint64_t> file_size;  // absent when it could not be read
  OpenFailureCategory category = OpenFailureCategory::Other;
  friend bool operator==(const OpenFailed&, const OpenFailed&) = default;
};

struct BulkExportClicked {
  ExportFormat format = ExportFormat::Eml;
  ExportScopeKind scope = ExportScopeKind::Archive;
  friend bool operator==(const BulkExportClicked&, const BulkExportClicked&) = default;
};

struct ExtractAllClicked {
  ExportScopeKind scope = ExportScopeKind::Archive;
  friend bool operator==(const ExtractAllClicked&, const ExtractAllClicked&) = default;
};

/// A job was created.
struct ExportStarted {
  std::uint64_t total = 0;
  ExportScopeKind scope = ExportScopeKind::Archive;
  ExportFormat format = ExportFormat::Eml;
  friend bool operator==(const ExportStarted&, const ExportStarted&) = default;
};

/// How a finished export went.
enum class ExportOutcome : std::uint8_t {
  Lossless = 0,
  LossyWithoutFailures = 1,  // lossy, but no item failed
  WithFailedItems = 2,
};

struct ExportFinished {
  std::uint64_t exported = 0;
  std::uint64_t elapsed_ms = 0;
  ExportScopeKind scope = ExportScopeKind::Archive;
  ExportFormat format = ExportFormat::Eml;
  ExportOutcome outcome = ExportOutcome::Lossless;
  friend bool operator==(const ExportFinished&, const ExportFinished&) = default;
};

struct ExportCancelled {
  std::uint64_t exported = 0;
  std::uint64_t elapsed_ms = 0;
  ExportScopeKind scope = ExportScopeKind::Archive;
  ExportFormat format = ExportFormat::Eml;
  friend bool operator==(const ExportCancelled&, const ExportCancelled&) = default;
};

struct ExportFailed {
  /// The fixed value an export failure carries.
  static constexpr std::uint8_t kFailureValue = 4;
  std::uint64_t elapsed_ms = 0;
  std::uint8_t value = kFailureValue;
  ExportScopeKind scope = ExportScopeKind::Archive;
  ExportFormat format = ExportFormat::Eml;
  friend bool operator==(const ExportFailed&, const ExportFailed&) = default;
};

/// The kinds in their fixed order.
using UsageEvent =
    std::variant<SessionSummary, FirstLaunch, Launch, OpenRequested, ArchiveOpened, OpenFailed, BulkExportClicked,
                 ExtractAllClicked, ExportStarted, ExportFinished, ExportCancelled, ExportFailed>;

/// Receives each event on the thread that emits it, so it must accept calls from any thread.
/// An empty sink discards.
using UsageSink = std::function<void(const UsageEvent&)>;

}  // namespace service
