// partial_file.hpp - writing a whole file so that it appears under its name only when complete.
//
// A reader that finds a file under its final name may take it for whole. So a finished file is
// written beside its target under a partial name, forced to disk, and renamed over the target.
//
//   auto written = archive::write_file_via_partial(destination / "export-report.json", bytes);
//   if (!written) return std::unexpected(written.error());
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "archive/io/buffered_file_sink.hpp"
#include "archive/io/file_identity.hpp"

namespace archive {

/// archive::partial_path_for
///
/// The partial name of `final_path`: its extension replaced by "partial", or ".partial"
/// appended to a name without extension (export-report.json -> export-report.partial,
/// README -> README.partial, .profile -> .profile.partial). Touches no file. The single saves
/// name theirs by `service::named_partial_path` instead ("." + the whole name + ".partial",
/// hidden beside the file the user chose); the two stay apart because each is the name its
/// writer's outputs already use on disk.
[[nodiscard]] std::filesystem::path partial_path_for(const std::filesystem::path& final_path);

/// What `open_partial_file` does with a file already under the partial name.
enum class PartialOpen {
  Reuse,      // empty and reuse it (a partial file left by an interrupted run)
  Exclusive,  // fail: the name was made up to be unique, so a file there is someone else's
};

/// archive::open_partial_file
///
/// Opens the partial file `partial` for writing, creating it or, under `Reuse`, emptying the
/// file already there, and hands it over as a buffered sink. Whatever is under the name is
/// checked before a byte of it is lost: a symbolic link is never followed (it could point
/// anywhere), `keep_away_from` (the archive) is refused, and so is anything but a regular file
/// (a FIFO would block the writer) and a file with other names (emptying a hard link would
/// empty the file it shares). Fails with the system's error text or the reason.
[[nodiscard]] std::expected<std::unique_ptr<BufferedFileSink>, std::string> open_partial_file(
    const std::filesystem::path& partial, PartialOpen mode,
    const std::optional<FileIdentity>& keep_away_from = std::nullopt);

/// archive::rename_into_place
///
/// Renames the finished `from` over `to`, unless what is at `to` is not ours to replace: the
/// archive `keep_away_from` ("the output location must be different from the source
/// archive", also through a link), a folder (the system's "Is a directory"), or a symbolic
/// link, device, FIFO or socket ("the output file is not a regular file"). A link is replaced
/// by nothing and never written through. Other failures give the system's error text.
[[nodiscard]] std::expected<void, std::string> rename_into_place(const std::filesystem::path& from,
                                                                 const std::filesystem::path& to,
                                                                 const std::optional<FileIdentity>& keep_away_from);

/// archive::write_file_via_partial
///
/// Creates (or truncates) the partial file, writes all of `bytes` straight from the buffer
/// (interrupted writes are retried, a write that takes nothing fails), forces it to disk,
/// closes it and renames it over `final_path`. The first failure is returned as the system's
/// error text; the partial file is then left where it is and the final file is untouched.
/// The partial file is never opened through a symbolic link, and the final name is replaced
/// only as `rename_into_place` allows. When the partial file or the
/// final file is `keep_away_from` (the source archive), neither is touched and the error is
/// "the output location must be different from the source archive".
[[nodiscard]] std::expected<void, std::string> write_file_via_partial(
    const std::filesystem::path& final_path, std::span<const std::uint8_t> bytes,
    const std::optional<FileIdentity>& keep_away_from = std::nullopt);

}  // namespace archive
