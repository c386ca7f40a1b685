// session_files.cpp - session file names and file removal.
#include "cache/session_files.hpp"

#include <cerrno>
#include <string>

#include <unistd.h>

namespace service {

// Composes session file paths without touching the disk and unlinks single files, handing failures
// back as numbers instead of exceptions.
std::filesystem::path session_file(const std::filesystem::path& dir, std::string_view id, std::string_view suffix) {
  std::string name(kSessionPrefix);
  name.append(id).append(suffix);
  return dir / name;
}

// A file that is already gone yields ENOENT, not 0.
int remove_file(const std::filesystem::path& path) noexcept { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

}  // namespace service
