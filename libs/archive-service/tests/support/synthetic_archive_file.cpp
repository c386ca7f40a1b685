// synthetic_archive_file.cpp - one temporary file per archive size, behind a lock.
#include "synthetic_archive_file.hpp"

#include <map>
#include <mutex>
#include <stdexcept>

#include "pst_writer/synthetic_archive.hpp"
#include "pst_writer/temp_file.hpp"

namespace service::testing {

// Writes the archive for a size on its first request and returns the same file afterwards. The
// lock is held during the write, so concurrent callers wait, even for another size. The static map
// owns the files until the program ends.
const std::filesystem::path& synthetic_archive_file(std::uint32_t items) {
  static std::mutex mutex;
  static std::map<std::uint32_t, pst_writer::TempFile> files;
  std::lock_guard lock(mutex);
  auto found = files.find(items);
  if (found == files.end()) {
    auto file = pst_writer::TempFile::create("quillmere-synthetic");
    if (!file) throw std::runtime_error(file.error());
    pst_writer::SyntheticArchiveOptions options;
    options.folder_count = kSyntheticFolders;
    options.item_count = items;
    options.body_size = 256;
    options.attachment_every = 4;
    if (auto written = pst_writer::write_synthetic_archive(file->path(), options); !written) {
      throw std::runtime_error(written.error());
    }
    // Reached only after a complete write, so a size that failed is tried again on the next call.
    found = files.emplace(items, std::move(*file)).first;
  }
  return found->second.path();
}

}  // namespace service::testing
