// declared_copy.hpp - an attachment's bytes written out up to its declared size, and counted
// to the end of its data.
//
// A damaged data tree can hold more than the attachment declares: the file stops growing at
// the declared size, but the count runs on over the blocks that are there, so a size mismatch
// names what the data really holds.
//
//   auto held = archive::copy_declared_bytes(source, data, declared, hashing);
//   if (held && *held != declared) return archive::declared_size_mismatch(declared, *held);
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "archive/hash/hashing_writer.hpp"
#include "archive/source/archive_source.hpp"

namespace archive {

/// archive::copy_declared_bytes
///
/// Streams `data` into `out` while the bytes fit within `declared`; from the first block that
/// would pass it, blocks are counted and no longer written. Returns the number of bytes the
/// data holds. Error: the read error's or the write error's text.
[[nodiscard]] std::expected<std::uint64_t, std::string> copy_declared_bytes(ArchiveSource& source,
                                                                            const AttachmentData& data,
                                                                            std::uint64_t declared, HashingWriter& out);

/// The text of data that holds `held` bytes where the archive declares `declared`.
[[nodiscard]] std::string declared_size_mismatch(std::uint64_t declared, std::uint64_t held);

}  // namespace archive
