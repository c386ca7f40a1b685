// write_file_atomically.hpp - writing one saved file so that its name only ever shows a whole
// file: through a partial file beside the target, forced to disk and renamed over it.
//
// The body is streamed through an 8192-byte buffer and a hashing writer, so neither an
// attachment nor an EML file is held whole in memory and the file is never read back. On any
// failure the partial file is removed and the target keeps what it had.
//
//   archive::EmlReport report;
//   auto written = service::write_file_atomically(
//       target, service::EmlBody{.message = shown, .source = source, .boundary_seed = nid, .report = report});
//   if (!written) return std::unexpected(written.error());   // IO, "Writing “…” failed: …"
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "archive/export/eml/eml_report.hpp"
#include "archive/source/archive_source.hpp"
#include "archive/source/message_record.hpp"
#include "service/errors/api_error.hpp"

namespace service {

/// The bytes of one attachment, streamed from the archive.
struct AttachmentBody {
  archive::ArchiveSource& source;
  const archive::AttachmentData& data;
  std::uint64_t declared_size = 0;  // what the archive says the data holds; checked
};

/// One message written as EML. `report` receives the writer's report whatever the outcome.
struct EmlBody {
  const archive::MessageRecord& message;
  archive::ArchiveSource& source;
  std::uint32_t boundary_seed = 0;  // the node id of the top-level item
  archive::EmlReport& report;
};

using SaveBody = std::variant<AttachmentBody, EmlBody>;

/// What reached the file.
struct WrittenFile {
  std::uint64_t bytes = 0;
  std::string sha256;  // 64 lower-case hex digits
};

/// service::named_partial_path
///
/// "." + the target's name + ".partial" in the target's folder (report.pdf:
/// .report.pdf.partial), or nothing when that name is longer than the system allows; the
/// write then uses a made-up unique name in the same folder. Not the exports'
/// `archive::partial_path_for` (extension replaced): a save's partial file sits beside a file
/// the user chose, so it keeps the whole name and stays hidden, and each form is the name its
/// writer's outputs already use on disk.
[[nodiscard]] std::optional<std::filesystem::path> named_partial_path(const std::filesystem::path& target);

/// service::write_file_atomically
///
/// Writes `body` to the partial file, flushes and syncs it, closes it and renames it over
/// `target` (a final path from validate_save_destination). Errors are `IO`, "The file could not
/// be written", "Writing “{target}” failed: {reason}"; the partial file is then gone (unless its
/// removal failed too) and `target` untouched. An attachment whose stream is not exactly
/// `declared_size` bytes fails with "the archive declares {} bytes but {} could be read"; the
/// stream is cut off as soon as it runs past the declared size.
[[nodiscard]] std::expected<WrittenFile, ApiError> write_file_atomically(const std::filesystem::path& target,
                                                                         const SaveBody& body);

}  // namespace service
