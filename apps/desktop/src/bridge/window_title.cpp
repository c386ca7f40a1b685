// window_title.cpp - the file name shown for a path, and the title text.
#include "shell/bridge/window_title.hpp"

#include <filesystem>
#include <utility>

#include "service/errors/open_errors.hpp"

namespace shell {

std::string display_file_name(std::string_view path) {
  if (auto name = service::last_name_component(std::filesystem::path(path))) return std::move(*name);
  return std::string(kNoFileName);
}

std::string window_title(std::optional<std::string_view> file_name) {
  if (!file_name) return std::string(kProductName);
  std::string title(*file_name);
  title.append(" \u2014 ");
  title.append(kProductName);
  return title;
}

}  // namespace shell
