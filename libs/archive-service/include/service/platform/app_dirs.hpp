// app_dirs.hpp - where the application keeps its files on Linux, decided once at start-up.
//
// The local application data folder follows XDG_DATA_HOME, the application data folder (for
// "installation.json") XDG_CONFIG_HOME, each falling back on HOME; a value that is not an
// absolute path counts as unset. The environment is a parameter, so that the choice can be
// made from any table of variables.
//
//   const service::AppDirs dirs = service::resolve_app_dirs(service::process_environment());
//   // dirs.cache_dir: ~/.local/share/quillmere/search-index
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace service {

/// The value of an environment variable, absent when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// Looks variables up in this process's environment.
[[nodiscard]] EnvironmentLookup process_environment();

/// $XDG_DATA_HOME/quillmere, else $HOME/.local/share/quillmere; absent when neither gives an
/// absolute path.
[[nodiscard]] std::optional<std::filesystem::path> local_app_data_dir(const EnvironmentLookup& environment);

/// $XDG_CONFIG_HOME/quillmere, else $HOME/.config/quillmere; absent when neither gives an
/// absolute path.
[[nodiscard]] std::optional<std::filesystem::path> app_data_dir(const EnvironmentLookup& environment);

/// The data folder used when the local one cannot be resolved: the temporary folder ("/tmp"
/// when even that cannot be learnt) plus "quillmere-viewer".
[[nodiscard]] std::filesystem::path fallback_data_dir();

struct AppDirs {
  std::filesystem::path data_dir;                   // the local folder, or the fallback
  std::filesystem::path cache_dir;                  // data_dir plus "search-index"
  std::optional<std::filesystem::path> config_dir;  // where "installation.json" lives, if anywhere
};

[[nodiscard]] AppDirs resolve_app_dirs(const EnvironmentLookup& environment);

}  // namespace service
