// pst_file_handle.hpp - the definition of PstFile's private file handle, shared by the sources
// of the node-database layer.
#pragma once

#include <vector>

#include "file_handle.hpp"
#include "pff/pst_file.hpp"

namespace pff {

/// The file and a small read-ahead window. Blocks of a node usually lie next to each other, so
/// one 64 KiB read serves many small block reads and saves a system call for each.
struct PstFile::Handle {
  static constexpr std::size_t kWindowSize = 64 * 1024;

  detail::FileHandle file;
  std::vector<std::uint8_t> window;  // bytes [window_start, window_start + window.size())
  std::uint64_t window_start = 0;
};

}  // namespace pff
