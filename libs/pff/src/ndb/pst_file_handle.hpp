// pst_file_handle.hpp - the definition of PstFile's private file handle, shared by the sources
// of the node-database layer.
#pragma once

#include "file_handle.hpp"
#include "pff/pst_file.hpp"

namespace pff {

struct PstFile::Handle {
  detail::FileHandle file;
};

}  // namespace pff
