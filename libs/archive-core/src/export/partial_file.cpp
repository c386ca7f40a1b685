// partial_file.cpp - write, force to disk, close and rename: the one way a finished file lands.
#include "archive/export/partial_file.hpp"

#include <cerrno>

#include <unistd.h>

#include "export/unique_fd.hpp"
#include "io/output_descriptor.hpp"

namespace archive {

namespace {

std::unexpected<std::string> last_system_error() { return std::unexpected(system_error_text(errno)); }

std::expected<void, std::string> write_everything(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_system_error();
    }
    if (written == 0) return std::unexpected(std::string("failed to write whole buffer"));
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::expected<std::unique_ptr<BufferedFileSink>, std::string> open_partial_file(
    const std::filesystem::path& partial, PartialOpen mode, const std::optional<FileIdentity>& keep_away_from) {
  const OutputMode output_mode = mode == PartialOpen::Reuse ? OutputMode::Truncate : OutputMode::CreateNew;
  auto file = open_output_descriptor(partial, output_mode, keep_away_from);
  if (!file) return std::unexpected(std::move(file.error()));
  auto sink = BufferedFileSink::adopt(file->release());
  if (!sink) return std::unexpected(std::move(sink.error().message));
  return std::move(*sink);
}

std::filesystem::path partial_path_for(const std::filesystem::path& final_path) {
  std::filesystem::path partial = final_path;
  partial.replace_extension("partial");
  return partial;
}

std::expected<void, std::string> write_file_via_partial(const std::filesystem::path& final_path,
                                                        std::span<const std::uint8_t> bytes,
                                                        const std::optional<FileIdentity>& keep_away_from) {
  const std::filesystem::path partial = partial_path_for(final_path);
  // No link planted under the partial name may redirect the write, and the archive itself is
  // refused before it could be truncated.
  auto opened = open_output_descriptor(partial, OutputMode::Truncate, keep_away_from);
  if (!opened) return std::unexpected(std::move(opened.error()));
  UniqueFd file = std::move(*opened);

  if (auto written = write_everything(file.get(), bytes); !written) return written;
  if (::fsync(file.get()) != 0) return last_system_error();
  if (const int close_error = file.close(); close_error != 0) {
    return std::unexpected(system_error_text(close_error));
  }
  return rename_into_place(partial, final_path, keep_away_from);
}

}  // namespace archive
