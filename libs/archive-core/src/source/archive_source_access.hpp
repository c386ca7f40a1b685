// archive_source_access.hpp - what the model's own tests reach inside an ArchiveSource: the
// open over a file already opened, and the file, so that a test can make its reads fail. The
// item readers reach the file too, to open readers of their own beside it.
#pragma once

#include <expected>
#include <filesystem>

#include "archive/source/archive_source.hpp"
#include "pff/pst_file.hpp"

namespace archive {

/// `ArchiveSource::open` over a file already opened; `path` is what `path()` and `info()` report.
[[nodiscard]] std::expected<ArchiveSource, PstOpenError> open_archive_source(pff::PstFile file,
                                                                             std::filesystem::path path);

/// The file the source reads.
[[nodiscard]] pff::PstFile& source_file(ArchiveSource& source) noexcept;

}  // namespace archive
