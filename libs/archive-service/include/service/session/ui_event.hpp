// ui_event.hpp - the page's own usage events, as `track_event` receives them.
#pragma once

#include <variant>

#include "service/export/export_kinds.hpp"

namespace service {

struct BulkExportClick {
  ExportFormat format = ExportFormat::Eml;
  ExportScopeKind scope = ExportScopeKind::Archive;
};

struct ExtractAllClick {
  ExportScopeKind scope = ExportScopeKind::Archive;
};

using UiEvent = std::variant<BulkExportClick, ExtractAllClick>;

}  // namespace service
