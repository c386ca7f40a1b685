// app_dirs_test.cpp - the application's folders chosen from tables of environment variables.
#include "service/platform/app_dirs.hpp"

#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

// Stands in for the process environment. The returned function holds a reference to the map, so
// the map must outlive it. A variable set to "" comes back as an empty string and an unset one as
// nullopt, which lets the cases tell the two apart.
service::EnvironmentLookup lookup_in(const Environment& environment) {
  return [&environment](std::string_view name) -> std::optional<std::string> {
    // The map's std::less<> allows a search by string_view without building a string first.
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };
}

struct DirsCase {
  const char* what;
  Environment environment;
  std::optional<std::filesystem::path> data_dir;  // absent: the fallback folder
  std::optional<std::filesystem::path> config_dir;
};

TEST(ResolveAppDirs, FollowsTheXdgVariablesThenHome) {
  // Each folder is resolved by itself: with an absolute XDG_CONFIG_HOME and a relative HOME there
  // is a config folder but no data folder. "~/config" counts as relative because the tilde is not
  // expanded.
  const DirsCase cases[] = {
      {"both XDG folders",
       {{"XDG_DATA_HOME", "/x/data"}, {"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "/home/u"}},
       "/x/data/quillmere",
       "/x/config/quillmere"},
      {"home only", {{"HOME", "/home/u"}}, "/home/u/.local/share/quillmere", "/home/u/.config/quillmere"},
      {"relative XDG values are ignored",
       {{"XDG_DATA_HOME", "x/data"}, {"XDG_CONFIG_HOME", "~/config"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/quillmere",
       "/home/u/.config/quillmere"},
      {"empty XDG values are ignored",
       {{"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
       "/home/u/.local/share/quillmere",
       "/home/u/.config/quillmere"},
      {"one XDG folder and no home", {{"XDG_DATA_HOME", "/x/data"}}, "/x/data/quillmere", std::nullopt},
      {"the config folder without the data folder",
       {{"XDG_CONFIG_HOME", "/x/config"}, {"HOME", "relative"}},
       std::nullopt,
       "/x/config/quillmere"},
      {"a relative home", {{"HOME", "home/u"}}, std::nullopt, std::nullopt},
      {"nothing set", {}, std::nullopt, std::nullopt},
  };
  const std::filesystem::path fallback = std::filesystem::temp_directory_path() / "quillmere-viewer";
  for (const DirsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const service::AppDirs dirs = service::resolve_app_dirs(lookup_in(c.environment));
    // Only resolve_app_dirs replaces a missing data folder with the temporary one;
    // local_app_data_dir below must report it as absent. The config folder has no such replacement
    // in either call.
    const std::filesystem::path data_dir = c.data_dir.value_or(fallback);
    EXPECT_EQ(dirs.data_dir, data_dir);
    // The cache follows the data folder, even into the fallback: /x/data/quillmere gives
    // /x/data/quillmere/search-index.
    EXPECT_EQ(dirs.cache_dir, data_dir / "search-index");
    EXPECT_EQ(dirs.config_dir, c.config_dir);
    EXPECT_EQ(service::local_app_data_dir(lookup_in(c.environment)), c.data_dir);
    EXPECT_EQ(service::app_data_dir(lookup_in(c.environment)), c.config_dir);
  }
}

TEST(ProcessEnvironment, ReadsThisProcesssVariables) {
  const service::EnvironmentLookup environment = service::process_environment();
  const char* path = std::getenv("PATH");
  // Must stop the test here, since building a std::string from a null pointer is undefined.
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(environment("PATH"), std::string(path));
  EXPECT_EQ(environment("QUILLMERE_NEVER_SET_IN_ANY_TEST"), std::nullopt);
}

}  // namespace
