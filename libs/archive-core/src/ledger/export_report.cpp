// export_report.cpp - the written names of the export statuses.
#include "archive/ledger/export_report.hpp"

namespace archive {

std::string_view to_string(ExportStatus status) {
  switch (status) {
    case ExportStatus::Complete:
      return "Complete";
    case ExportStatus::CompleteWithConversions:
      return "CompleteWithConversions";
    case ExportStatus::CompleteWithWarnings:
      return "CompleteWithWarnings";
    case ExportStatus::Incomplete:
      return "Incomplete";
    case ExportStatus::Cancelled:
      return "Cancelled";
  }
  return "Incomplete";  // not reached: the switch covers every status
}

}  // namespace archive
