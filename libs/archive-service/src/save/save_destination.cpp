// save_destination.cpp - the checks of a chosen save destination, in the order the user
// should hear about them.
#include "service/save/save_destination.hpp"

#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include <sys/stat.h>

#include "save/file_identity.hpp"
#include "save/write_file_atomically.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace service {
namespace {

constexpr std::string_view kChooseWhere = "Choose where to save the file.";
constexpr std::string_view kNotAFile =
    "Something that is not a file (a device, a link or a pipe) already has this name. Choose a different file name.";
constexpr std::string_view kOverArchive = "You can't save over the archive you are viewing. Choose a different name.";

/// A path split into its folder and the name in it, as the user meant it: a trailing
/// separator or "." names no further component, and a path that ends in a root or ".." has no
/// name at all.
struct SplitPath {
  std::filesystem::path folder;
  std::filesystem::path name;  // empty: there is no last component
};

SplitPath split_last_component(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> components;
  for (const std::filesystem::path& component : path) {
    if (!component.empty() && component != ".") components.push_back(component);
  }
  if (components.empty() || components.back().has_root_path() || components.back() == "..") return {};
  SplitPath split;
  split.name = components.back();
  components.pop_back();
  for (const std::filesystem::path& component : components) split.folder /= component;
  return split;
}

/// Whether `candidate` is the archive: the same file now, or the archive's own canonical path
/// (which also covers a candidate that does not exist yet but would be created over it).
bool names_archive(const std::filesystem::path& candidate, const std::filesystem::path& archive_path,
                   const std::optional<std::filesystem::path>& canonical_archive) {
  // A candidate that cannot be looked up (it does not exist yet) is not the archive by identity.
  if (const auto same = same_file(candidate, archive_path); same && *same) return true;
  return canonical_archive && *canonical_archive == candidate;
}

/// Whether something other than a regular file is under `path` itself (the last component's
/// link not followed): a device, a FIFO, a socket or a link. The save's rename would put a
/// plain file in its place, and every program that writes to /dev/null, say, would then
/// write into that file.
bool holds_other_than_a_file(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

}  // namespace

ApiError destination_error(std::string message) {
  return ApiError::with_message(ApiErrorCode::DESTINATION_INVALID, "Choose a different location", std::move(message),
                                "Pick a folder you can write to and a file name that is not the archive itself.");
}

std::string path_display_text(const std::filesystem::path& path) { return text::utf8::to_valid_utf8(path.native()); }

std::expected<std::filesystem::path, ApiError> validate_save_destination(std::string_view destination,
                                                                         const std::filesystem::path& archive_path) {
  if (text::trim_white_space(destination).empty()) return std::unexpected(destination_error(std::string(kChooseWhere)));
  // A NUL byte cannot be part of a Linux path; the system would see only the text before it,
  // so the checks below would look at a different file than the one the user named.
  const std::filesystem::path path{std::string(destination)};
  if (!path.is_absolute() || destination.find('\0') != std::string_view::npos) {
    return std::unexpected(destination_error(std::string(kChooseWhere)));
  }
  const SplitPath split = split_last_component(path);
  if (split.name.empty()) return std::unexpected(destination_error("Choose a file name."));
  std::error_code ignored;
  if (split.folder.empty() || !std::filesystem::is_directory(split.folder, ignored)) {
    return std::unexpected(destination_error("The folder you chose does not exist."));
  }
  if (std::filesystem::is_directory(path, ignored)) {
    return std::unexpected(destination_error("A folder with this name already exists. Choose a different file name."));
  }
  const auto folder = canonicalize_simplified(split.folder);
  if (!folder) {
    return std::unexpected(destination_error(fmt::format("The folder cannot be used: {}", folder.error().message())));
  }
  std::filesystem::path final_path = *folder / split.name;

  std::optional<std::filesystem::path> canonical_archive;
  if (auto canonical = canonicalize_simplified(archive_path)) canonical_archive = std::move(*canonical);
  // The partial file is emptied before it is written, so an archive under the partial name
  // would be lost as surely as one under the final name.
  const auto partial = named_partial_path(final_path);
  if (names_archive(final_path, archive_path, canonical_archive) ||
      (partial && names_archive(*partial, archive_path, canonical_archive))) {
    return std::unexpected(destination_error(std::string(kOverArchive)));
  }
  if (holds_other_than_a_file(final_path)) return std::unexpected(destination_error(std::string(kNotAFile)));
  return final_path;
}

}  // namespace service
