// file_names.hpp - safe file and folder names for everything an export writes.
//
// Any text may end up naming a file: a subject, an archive folder name, an attachment name.
// `sanitize_file_name` turns such a text into one path component that Windows accepts and
// that cannot climb out of the folder it is put in; `folder_output_dir` chains such
// components under a base folder. Neither touches the file system nor fails.
//
//   auto folder = archive::folder_output_dir(destination, item.folder_path);
//   auto file = folder / archive::path_from_utf8(archive::sanitize_file_name(subject) + ".eml");
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace archive {

/// archive::sanitize_file_name
///
/// One safe, non-empty file-name component made from `text`, in four steps:
///  1. each reserved character (the double quote, * / : < > ? \ |, U+0000 to U+001F,
///     U+007F to U+009F, and the invisible format characters U+200B to U+200F, U+202A to
///     U+202E, U+2060 to U+2064, U+2066 to U+2069 and U+FEFF) becomes "_"; invalid UTF-8
///     bytes become U+FFFD;
///  2. white space is trimmed at both ends, then trailing dots are removed, then white space
///     is trimmed once more (once: "x. ." keeps its first dot);
///  3. a result over 100 bytes is cut at the last character boundary at or below byte 100 and
///     loses the dots and spaces at its new end;
///  4. an empty result, or a Windows device name (CON, COM1, LPT¹, ...) before the first dot,
///     compared in ASCII upper case, gets a leading "_"; otherwise a leading "." becomes "_"
///     (no name comes out hidden, and none is "." or "..").
/// The result holds no reserved character and is at most 101 bytes long.
[[nodiscard]] std::string sanitize_file_name(std::string_view text);

/// archive::first_characters
///
/// The first `count` Unicode scalar values of `text` (all of it when it has fewer). `text`
/// should be well-formed UTF-8 (what `sanitize_file_name` returns); a malformed byte counts
/// as one character.
[[nodiscard]] std::string first_characters(std::string_view text, std::size_t count);

/// archive::cut_folder_name
///
/// `first_characters` of a made-safe name, then every "." and space removed from its new end:
/// a cut can uncover a dot or a space that the name did not end in, and Windows drops those
/// from folder names, so two folders could merge or a folder could not be reopened by name.
[[nodiscard]] std::string cut_folder_name(std::string_view safe_name, std::size_t count);

/// archive::folder_output_dir
///
/// `base` joined with `sanitize_file_name` of each text, in order; `base` itself for an
/// empty list. Every component is made safe, so the result always lies inside `base`.
[[nodiscard]] std::filesystem::path folder_output_dir(const std::filesystem::path& base,
                                                      std::span<const std::string> names);

/// archive::path_from_utf8
///
/// A path from UTF-8 text, read as UTF-8 on every platform (not in the locale's encoding).
[[nodiscard]] std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace archive
