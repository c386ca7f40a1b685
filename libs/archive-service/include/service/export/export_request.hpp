// export_request.hpp - everything a bulk export job needs, built by the service while the
// archive is open and moved into the job, which reopens the archive from `source_path` and
// never touches the open archive's shared source.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "service/export/export_kinds.hpp"
#include "service/usage/analytics.hpp"

namespace service {

struct ExportRequest {
  /// The open archive's path; the job opens the file again from it.
  std::filesystem::path source_path;
  ExportFormat format = ExportFormat::Eml;
  /// Only the usage events carry it.
  ExportScopeKind scope_kind = ExportScopeKind::Archive;
  /// The scope as the user reads it ("the whole archive", "3 selected emails", ...).
  std::string scope_label;
  /// The destination folder in canonical form.
  std::filesystem::path destination;
  /// The item node ids in the order given, repeats kept; absent for the whole archive.
  std::optional<std::vector<std::uint32_t>> item_ids;
  /// A copy of the service's usage handle, sharing its sink and usage session.
  Analytics analytics = Analytics::discarding();
};

}  // namespace service
