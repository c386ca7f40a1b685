// unique_names.cpp - numbered names that are looked up again until one is free.
#include "export/unique_names.hpp"

#include <fmt/core.h>

#include "archive/export/file_names.hpp"

namespace archive {

std::filesystem::path UniqueNames::claim(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path path = folder / path_from_utf8(name);
  const std::string key = path.native();
  if (claimed_.insert(key).second) return path;

  const std::size_t dot = name.rfind('.');
  const bool has_suffix = dot != std::string_view::npos && dot != 0;
  const std::string_view stem = has_suffix ? name.substr(0, dot) : name;
  const std::string_view suffix = has_suffix ? name.substr(dot) : std::string_view();

  std::uint32_t& next = next_.try_emplace(key, 2).first->second;
  for (;; ++next) {
    path = folder / path_from_utf8(fmt::format("{} ({}){}", stem, next, suffix));
    if (claimed_.insert(path.native()).second) {
      ++next;
      return path;
    }
  }
}

}  // namespace archive
