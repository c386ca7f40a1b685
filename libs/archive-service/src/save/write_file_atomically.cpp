// write_file_atomically.cpp - partial file, buffered hashing write, sync, rename; and the
// clean-up when any of it fails.
#include "save/write_file_atomically.hpp"

#include <climits>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "archive/export/declared_copy.hpp"
#include "archive/export/eml/source_streamer.hpp"
#include "archive/export/eml/write_eml.hpp"
#include "archive/export/partial_file.hpp"
#include "archive/hash/hashing_writer.hpp"
#include "cache/session_id.hpp"
#include "service/save/save_destination.hpp"

namespace service {
namespace {

ApiError write_error(const std::filesystem::path& target, std::string_view reason) {
  return ApiError::with_message(
      ApiErrorCode::IO, "The file could not be written",
      fmt::format("Writing \u201C{}\u201D failed: {}", path_display_text(target), reason),
      "Check that the disk has free space and that you have permission to write there. Nothing was left "
      "half-written.");
}

/// Streams the attachment into `out`, never past the declared size: a damaged data tree can
/// hold far more, and the file must not grow beyond what the archive declares.
std::expected<void, std::string> write_attachment(const AttachmentBody& body, archive::HashingWriter& out) {
  auto held = archive::copy_declared_bytes(body.source, body.data, body.declared_size, out);
  if (!held) return std::unexpected(std::move(held.error()));
  if (*held != body.declared_size) return std::unexpected(archive::declared_size_mismatch(body.declared_size, *held));
  return {};
}

std::expected<void, std::string> write_message(const EmlBody& body, archive::HashingWriter& out) {
  archive::SourceStreamer streamer(body.source);
  // The writer's own count and digest describe the same bytes; ours are the ones reported.
  archive::EmlWriteResult result = archive::write_eml(body.message, streamer, body.boundary_seed, out);
  body.report = std::move(result.report);
  if (!result.outcome) return std::unexpected(std::move(result.outcome.error().message));
  return {};
}

/// Writes, finishes, flushes, syncs, closes and renames; the first failure's text.
std::expected<WrittenFile, std::string> write_through(std::unique_ptr<archive::BufferedFileSink> file,
                                                      const std::filesystem::path& partial,
                                                      const std::filesystem::path& target, const SaveBody& body) {
  archive::HashingWriter hashing(*file);
  auto written = std::visit(
      [&](const auto& content) {
        if constexpr (std::is_same_v<std::decay_t<decltype(content)>, AttachmentBody>) {
          return write_attachment(content, hashing);
        } else {
          return write_message(content, hashing);
        }
      },
      body);
  if (!written) return std::unexpected(std::move(written.error()));
  auto finished = std::move(hashing).finish();
  if (!finished) return std::unexpected(std::move(finished.error().message));
  if (auto flushed = file->flush(); !flushed) return std::unexpected(std::move(flushed.error().message));
  if (auto synced = file->sync(); !synced) return std::unexpected(std::move(synced.error().message));
  if (auto closed = file->close(); !closed) return std::unexpected(std::move(closed.error().message));
  // Checked again at the rename: the target may have become a device or a link since the
  // destination was validated, and such a thing is never replaced.
  if (auto landed = archive::rename_into_place(partial, target, std::nullopt); !landed) {
    return std::unexpected(std::move(landed.error()));
  }
  return WrittenFile{finished->bytes, std::move(finished->sha256)};
}

}  // namespace

std::optional<std::filesystem::path> named_partial_path(const std::filesystem::path& target) {
  std::string name = "." + target.filename().native() + ".partial";
  if (name.size() > NAME_MAX) return std::nullopt;
  return target.parent_path() / name;
}

std::expected<WrittenFile, ApiError> write_file_atomically(const std::filesystem::path& target, const SaveBody& body) {
  // A target name close to the system's limit leaves no room for the partial name's dot and
  // suffix; a made-up name, unique in the folder, takes its place and never reuses a file.
  const auto named = named_partial_path(target);
  const std::filesystem::path partial = named ? *named : target.parent_path() / ("." + make_session_id() + ".partial");
  auto file =
      archive::open_partial_file(partial, named ? archive::PartialOpen::Reuse : archive::PartialOpen::Exclusive);
  if (!file) return std::unexpected(write_error(target, file.error()));

  auto written = write_through(std::move(*file), partial, target, body);
  if (!written) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return std::unexpected(write_error(target, written.error()));
  }
  return std::move(*written);
}

}  // namespace service
