// launch_options.cpp - reads the shell's few command-line words.
#include "shell/host/launch_options.hpp"

#include <algorithm>
#include <cstdint>

#include "text/utf8.hpp"

namespace shell {

namespace {

// Reads the command line into LaunchOptions and, for automation runs, adds answers taken from
// environment variables. parse_launch_options has to come first, because read_scripted_answers
// does nothing unless --automation was found there. view_delay reads the delay as whole
// milliseconds, capped by this constant.
constexpr std::chrono::milliseconds kMaxViewDelay{60'000};

std::chrono::milliseconds view_delay(const char* value) {
  if (value == nullptr || *value == '\0') return std::chrono::milliseconds{0};
  std::int64_t ms = 0;
  for (const char* at = value; *at != '\0'; ++at) {
    // One character that is not a digit, a minus sign included, makes the whole delay zero.
    if (*at < '0' || *at > '9') return std::chrono::milliseconds{0};
    // Capping after every digit keeps the sum from overflowing however long the text is: "99999"
    // goes from 9999 to 60000, and further digits leave it there.
    ms = std::min<std::int64_t>(ms * 10 + (*at - '0'), kMaxViewDelay.count());
  }
  return std::chrono::milliseconds{ms};
}

}  // namespace

std::expected<LaunchOptions, std::string> parse_launch_options(std::span<const std::string_view> arguments) {
  LaunchOptions options;
  bool only_files = false;
  for (const std::string_view word : arguments) {
    if (!only_files && word == "--automation") {
      options.automation = true;
    } else if (!only_files && word == "--") {
      // From here on a word that starts with a dash is a file name, so "-- -a.pst" opens "-a.pst".
      // A lone "-" counts as a file name even without this.
      only_files = true;
    } else if (!only_files && word.starts_with("-") && word != "-") {
      return std::unexpected("unknown option " + text::utf8::to_valid_utf8(word) + "; usage: quillmere [FILE.pst]");
    } else if (options.file) {
      return std::unexpected(std::string("only one file can be opened; usage: quillmere [FILE.pst]"));
    } else if (!text::utf8::is_valid(word)) {
      // The raw word is not valid text here, so the message carries a repaired copy.
      return std::unexpected("the path " + text::utf8::to_valid_utf8(word) +
                             " is not UTF-8 text and cannot be passed to the page; rename the file and try again");
    } else {
      options.file = std::string(word);
    }
  }
  return options;
}

void read_scripted_answers(LaunchOptions& options, const std::function<const char*(const char*)>& variable) {
  if (!options.automation) return;
  // An unset variable and an empty one both mean that there is no scripted answer.
  const auto answer = [&](const char* name) -> std::optional<std::filesystem::path> {
    const char* value = variable(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::filesystem::path(value);
  };
  options.scripted_save_path = answer("QUILLMERE_E2E_SAVE_PATH");
  options.scripted_archive_path = answer("QUILLMERE_E2E_ARCHIVE_PATH");
  options.scripted_folder_path = answer("QUILLMERE_E2E_FOLDER_PATH");
  options.scripted_view_delay = view_delay(variable("QUILLMERE_E2E_VIEW_DELAY_MS"));
  if (const auto held = answer("QUILLMERE_E2E_SLOW_OPEN")) options.slow_open_path = held->string();
}

}  // namespace shell
