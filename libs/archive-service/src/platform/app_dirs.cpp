// app_dirs.cpp - the XDG base folders and their fallbacks.
#include "service/platform/app_dirs.hpp"

#include <cstdlib>
#include <system_error>

namespace service {
namespace {

constexpr std::string_view kAppFolder = "quillmere";
constexpr std::string_view kFallbackFolder = "quillmere-viewer";
constexpr std::string_view kCacheFolder = "search-index";

/// The variable as an absolute path; unset, empty and relative values give nothing.
std::optional<std::filesystem::path> absolute_variable(const EnvironmentLookup& environment, std::string_view name) {
  std::optional<std::string> value = environment(name);
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return std::filesystem::path(std::move(*value));
}

/// $xdg_variable/quillmere, else $HOME/home_relative/quillmere.
std::optional<std::filesystem::path> xdg_app_dir(const EnvironmentLookup& environment, std::string_view xdg_variable,
                                                 const std::filesystem::path& home_relative) {
  if (auto base = absolute_variable(environment, xdg_variable)) return *base / kAppFolder;
  if (auto home = absolute_variable(environment, "HOME")) return *home / home_relative / kAppFolder;
  return std::nullopt;
}

}  // namespace

EnvironmentLookup process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::filesystem::path> local_app_data_dir(const EnvironmentLookup& environment) {
  return xdg_app_dir(environment, "XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::optional<std::filesystem::path> app_data_dir(const EnvironmentLookup& environment) {
  return xdg_app_dir(environment, "XDG_CONFIG_HOME", ".config");
}

std::filesystem::path fallback_data_dir() {
  std::error_code error;
  std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  if (error || temporary.empty()) temporary = "/tmp";
  return temporary / kFallbackFolder;
}

AppDirs resolve_app_dirs(const EnvironmentLookup& environment) {
  AppDirs dirs;
  dirs.data_dir = local_app_data_dir(environment).value_or(fallback_data_dir());
  dirs.cache_dir = dirs.data_dir / kCacheFolder;
  dirs.config_dir = app_data_dir(environment);
  return dirs;
}

}  // namespace service
