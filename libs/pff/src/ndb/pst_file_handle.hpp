// pst_file_handle.hpp - the definition of PstFile's private file handle, shared by the sources
// of the node-database layer.
#pragma once

#include "file_handle.hpp"
#include "pff/pst_file.hpp"

namespace pff {

/// The file and its read-ahead window.
struct PstFile::Handle {
  detail::FileHandle file;
  detail::ReadWindow window;
};

}  // namespace pff
