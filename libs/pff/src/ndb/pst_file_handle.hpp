// pst_file_handle.hpp - the definition of PstFile's private file handle, shared by the sources
// of the node-database layer.
#pragma once

#include <memory>

#include "file_handle.hpp"
#include "pff/pst_file.hpp"

namespace pff {

/// The file and its read-ahead window. The file is shared with the readers made by
/// `another_reader`: positional reads of one descriptor do not disturb each other.
struct PstFile::Handle {
  std::shared_ptr<const detail::FileHandle> file;
  detail::ReadWindow window;
};

}  // namespace pff
