// declared_copy.cpp - writing up to the declared size, counting to the end.
#include "archive/export/declared_copy.hpp"

#include <fmt/core.h>

namespace archive {

std::expected<std::uint64_t, std::string> copy_declared_bytes(ArchiveSource& source, const AttachmentData& data,
                                                              std::uint64_t declared, HashingWriter& out) {
  std::uint64_t held = 0;
  bool writing = true;
  auto streamed =
      source.stream_attachment(data, [&](std::span<const std::uint8_t> block) -> std::expected<void, std::string> {
        // The data tree walk meets each block once, so the count is bounded by the file.
        held += block.size();
        writing = writing && held <= declared;
        if (!writing) return {};
        if (auto written = out.write_all(block); !written) return std::unexpected(std::move(written.error().message));
        return {};
      });
  if (!streamed) return std::unexpected(std::move(streamed.error()));
  return held;
}

std::string declared_size_mismatch(std::uint64_t declared, std::uint64_t held) {
  return fmt::format("the archive declares {} bytes but {} could be read", declared, held);
}

}  // namespace archive
