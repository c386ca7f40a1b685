// open_errors.cpp - display names of paths, and the user errors of failed archive opens.
#include "service/errors/open_errors.hpp"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <variant>

#include "text/utf8.hpp"

namespace service {
namespace {

// Derives a printable name from a path and turns a failed archive open into an error worded for
// the user. Path names go through `to_valid_utf8` first, because native path bytes need not be
// valid UTF-8 while the messages are text. `map_open_error` picks the wording by the alternative
// held in `error.reason`, using `Overloaded` to merge one lambda per alternative into a single
// visitor: it inherits from the lambdas and brings all their call operators into one overload set.
template <class... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
// Spelled out for the fuzzing build's clang 16, which does not deduce aggregate arguments.
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

/// A component that names something (not a root, a trailing separator, "." or "..").
bool names_something(const std::filesystem::path& component) {
  // Path iteration yields the root directory as a component of its own, so the root test rejects
  // "/" without touching ordinary names.
  return !component.empty() && !component.has_root_path() && component != "." && component != "..";
}

}  // namespace

// "/mail/old.pst/" splits into "/", "mail", "old.pst" and an empty element, which is skipped, so
// the result is "old.pst". "/mail/.." gives nothing: the search does not go back to "mail", since
// that is not the folder the path leads to.
std::optional<std::string> last_name_component(const std::filesystem::path& path) {
  // The last element that is not a trailing separator or "." decides: a name, or nothing when
  // it is a root or "..".
  const std::filesystem::path* last = nullptr;
  for (const std::filesystem::path& component : path) {
    if (!component.empty() && component != ".") last = &component;
  }
  if (last == nullptr || !names_something(*last)) return std::nullopt;
  return text::utf8::to_valid_utf8(last->native());
}

// Shows the whole path when it has no last name, so "/" or ".." still appears as something in a
// message.
std::string display_name(const std::filesystem::path& path) {
  if (auto name = last_name_component(path)) return std::move(*name);
  return text::utf8::to_valid_utf8(path.native());
}

// `phrase` continues the sentence after the quoted name, so it has to start with a verb and carry
// no final period; the format adds that.
ApiError not_a_pst_error(std::string_view display_name, std::string_view phrase) {
  return ApiError::with_message(
      ApiErrorCode::NOT_A_PST, "Not an Outlook data file",
      fmt::format("\u201C{}\u201D {}. This app opens Outlook data files (.pst).", display_name, phrase),
      "Make sure you picked the .pst file exported from Outlook.");
}

// `std::visit` needs a match for each alternative, so a new open error without a lambda here stops
// the build instead of going unreported.
ApiError map_open_error(std::string_view display_name, const archive::PstOpenError& error) {
  using Open = archive::PstOpenError;
  return std::visit(
      Overloaded{
          [&](const Open::Io& io) {
            return ApiError::with_message(
                ApiErrorCode::IO, "The file could not be read",
                fmt::format("\u201C{}\u201D could not be read: {}", display_name, io.description),
                "Check that the file is not locked by another program (for example "
                "Outlook) and that you have permission to read it.");
          },
          [&](const Open::NotPst&) { return not_a_pst_error(display_name, kNotPstPhrase); },
          [&](const Open::TooShort&) {
            // The alternative only selects the wording here; the specifics come from `to_string`
            // on the whole error, which the lambda captures by reference.
            return ApiError::with_message(ApiErrorCode::HEADER_TRUNCATED, "The file is incomplete",
                                          fmt::format("\u201C{}\u201D looks like a PST file but is cut short: {}",
                                                      display_name, error.to_string()),
                                          "If the file was copied or downloaded, copy it again and make sure the "
                                          "copy finished.");
          },
          [&](const Open::Ansi&) {
            return ApiError::make(ApiErrorCode::ANSI_UNSUPPORTED, "Older Outlook file format",
                                  "This is an Outlook 97\u20132002 ANSI PST file, which Quillmere does not support. "
                                  "Quillmere supports Unicode PST files, the format Outlook 2003 and later create.",
                                  "Open the file in a current version of Outlook, export it to a new PST file, and "
                                  "open that file here.");
          },
          [&](const Open::UnknownVersion&) {
            return ApiError::with_message(
                ApiErrorCode::UNKNOWN_VERSION, "Unrecognised PST version",
                fmt::format("\u201C{}\u201D has a PST signature, but its format version is not one this app knows: {}",
                            display_name, error.to_string()),
                "The file may be damaged, or it may have been created by software this app does not support.");
          },
      },
      error.reason);
}

}  // namespace service
