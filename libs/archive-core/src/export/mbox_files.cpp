// mbox_files.cpp - a least-recently-used bound on the open mbox files.
#include "export/mbox_files.hpp"

#include <vector>

namespace archive {

std::expected<BufferedFileSink*, std::string> MboxFiles::writer_for(const std::filesystem::path& folder,
                                                                    const std::filesystem::path& file) {
  const auto [at, is_new] = entries_.try_emplace(file.native());
  Entry& entry = at->second;
  entry.last_use = ++clock_;
  if (entry.file) return entry.file.get();

  if (open_ >= max_open_) close_least_recently_used();
  if (is_new) {
    if (auto made = run_->make_folder(folder); !made) {
      entries_.erase(at);  // never written: the next item of this file tries again
      return std::unexpected(std::move(made.error()));
    }
  }
  // Truncated only on first use: a reopened file keeps the messages the run already wrote.
  auto opened = BufferedFileSink::create(file, {.append = !is_new,
                                                .keep_away_from = run_->archive_identity(),
                                                .buffer_size = kFileBuffer,
                                                .start_writeback_every = kStartWritebackEvery,
                                                .early_flush = &early_flush_});
  if (!opened) {
    if (is_new) entries_.erase(at);
    return std::unexpected(std::move(opened.error().message));
  }
  entry.file = std::move(*opened);
  ++open_;
  return entry.file.get();
}

void MboxFiles::close_least_recently_used() {
  Entry* oldest = nullptr;
  for (auto& [path, entry] : entries_) {
    if (entry.file && (oldest == nullptr || entry.last_use < oldest->last_use)) oldest = &entry;
  }
  if (oldest != nullptr) forget_closed(*oldest, run_->sync_and_close(*oldest->file));
}

void MboxFiles::forget_closed(Entry& entry, const std::expected<void, WriteError>& closed) {
  if (!closed && !first_error_) first_error_ = closed.error().message;
  entry.file.reset();
  --open_;
}

std::expected<void, std::string> MboxFiles::close_all() {
  std::vector<Entry*> open;
  std::vector<BufferedFileSink*> files;
  for (auto& [path, entry] : entries_) {
    if (!entry.file) continue;
    open.push_back(&entry);
    files.push_back(entry.file.get());
  }
  const std::vector<std::expected<void, WriteError>> closed = run_->sync_and_close_all(files);
  for (std::size_t i = 0; i < open.size(); ++i) forget_closed(*open[i], closed[i]);
  if (first_error_) return std::unexpected(*first_error_);
  return {};
}

}  // namespace archive
