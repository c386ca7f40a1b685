// exercise_archive.hpp - everything the application does with an archive, for the fuzz
// targets that feed it archives: open it, list its folders and their contents tables, open
// every item's properties for a listing's few ids and in full, read every item whole, stream
// every attachment (attached messages' too) and write every item as EML into a sink that
// keeps nothing.
//
// Damage is expected and ignored: only a crash, a sanitizer report, a hang or a runaway
// allocation is a finding.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace quillmere_fuzz {

/// Runs the whole walk over the archive at `path`.
void exercise_archive(const std::filesystem::path& path);

/// Runs the whole walk over `bytes` as an archive file (held in memory, never on disk).
void exercise_archive_bytes(std::span<const std::uint8_t> bytes);

}  // namespace quillmere_fuzz
