// save_dialog.cpp - reads the save dialog's options and answers with its choice.
#include "gtk/save_dialog.hpp"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <string>

#include "gtk/file_chooser.hpp"
#include "text/json_writer.hpp"
#include "text/utf8.hpp"

namespace shell::gtk {
namespace {

using Json = nlohmann::json;

// Turns the page's save call into a file chooser and the user's choice into the call's reply.
// read_request checks the JSON arguments with the help of bounded_text and read_filter, and the
// first problem becomes a refusal text that rejects the call. A good request goes to show_chooser,
// or is answered from the scripted path without a dialog. Both ways end in answer, which resolves
// with the path, resolves with null on cancel or rejects.
std::string refusal(std::string_view reason) {
  return "invalid args `options` for command `plugin:dialog|save`: " + std::string(reason);
}

// A missing member and a JSON null are the same to callers. The pointer leads into object and ends
// with it.
const Json* member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::expected<std::string, std::string> bounded_text(const Json& value, std::string_view what) {
  if (!value.is_string()) return std::unexpected(refusal(std::string(what) + " must be a string"));
  const auto& text = value.get_ref<const std::string&>();
  // A NUL would end the text early in the C strings that GTK takes. The size is in bytes, and the
  // limit itself is still allowed.
  if (text.size() > kMaxSaveOptionText || text.find('\0') != std::string::npos) {
    return std::unexpected(refusal(std::string(what) + " is too long or holds a NUL character"));
  }
  return text;
}

std::expected<FileFilter, std::string> read_filter(const Json& value) {
  if (!value.is_object()) return std::unexpected(refusal("a filter must be an object"));
  const Json* name = member(value, "name");
  const Json* extensions = member(value, "extensions");
  if (name == nullptr || extensions == nullptr || !extensions->is_array() || extensions->size() > kMaxSaveFilters) {
    return std::unexpected(refusal("a filter needs a name and a list of extensions"));
  }
  auto filter_name = bounded_text(*name, "a filter's name");
  if (!filter_name) return std::unexpected(filter_name.error());
  FileFilter filter{*filter_name, {}};
  for (const Json& extension : *extensions) {
    auto text = bounded_text(extension, "an extension");
    if (!text) return std::unexpected(text.error());
    if (text->find('/') != std::string::npos) return std::unexpected(refusal("an extension holds a slash"));
    // csv becomes *.csv, while a lone * stays as it is and matches every file, also those without
    // a dot.
    filter.patterns.push_back(*text == "*" ? "*" : "*." + *text);
  }
  return filter;
}

std::expected<ChooserRequest, std::string> read_request(std::string_view arguments) {
  const Json payload = Json::parse(arguments, nullptr, false);
  if (payload.is_discarded() || !payload.is_object()) return std::unexpected(refusal("no options object"));
  ChooserRequest request{GTK_FILE_CHOOSER_ACTION_SAVE, {}, {}, {}};
  const Json* options = member(payload, "options");
  if (options == nullptr) return request;
  if (!options->is_object()) return std::unexpected(refusal("the options must be an object"));
  if (const Json* default_path = member(*options, "defaultPath")) {
    auto path_text = bounded_text(*default_path, "defaultPath");
    if (!path_text) return std::unexpected(path_text.error());
    const std::filesystem::path path(*path_text);
    // An existing folder opens with no name proposed; /data/report.csv, if no folder, gives folder
    // /data and name report.csv; a relative out/report.csv keeps only the name report.csv.
    if (path.is_absolute() && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      request.folder = path.string();
    } else if (path.is_absolute()) {
      request.folder = path.parent_path().string();
      request.name = path.filename().string();
    } else {
      request.name = path.filename().string();
    }
  }
  if (const Json* filters = member(*options, "filters")) {
    if (!filters->is_array() || filters->size() > kMaxSaveFilters) {
      return std::unexpected(refusal("the filters must be a short list"));
    }
    for (const Json& value : *filters) {
      auto filter = read_filter(value);
      if (!filter) return std::unexpected(filter.error());
      request.filters.push_back(std::move(*filter));
    }
  }
  return request;
}

void answer(PageReply& reply, const PickOutcome& outcome) {
  if (std::holds_alternative<PickCancelled>(outcome)) {
    reply.resolve("null");
  } else if (const auto* non_local = std::get_if<PickedNonLocal>(&outcome)) {
    reply.reject(text::json_string("The chosen location is not a file on this computer: " + non_local->reason));
  } else if (const std::string path = std::get<std::filesystem::path>(outcome).string(); !text::utf8::is_valid(path)) {
    // File names on Linux are plain bytes, but JSON text must be UTF-8, so such a path cannot be
    // sent unchanged.
    reply.reject(text::json_string(
        "The chosen location contains characters this app cannot pass on. Choose another name or folder."));
  } else {
    reply.resolve(text::json_string(path));
  }
}

}  // namespace

void show_save_dialog(GtkWindow* parent, std::string_view arguments, std::unique_ptr<PageReply> reply,
                      const std::optional<std::filesystem::path>& scripted_path) {
  // The arguments are checked before the scripted path is used, so a bad call is rejected in
  // scripted runs too.
  auto request = read_request(arguments);
  if (!request) {
    reply->reject(text::json_string(request.error()));
    return;
  }
  if (scripted_path) {
    answer(*reply, PickOutcome{*scripted_path});
    return;
  }
  // A shared_ptr keeps the callback copyable, and the reply alive until the chooser answers.
  std::shared_ptr<PageReply> shared(std::move(reply));
  show_chooser(parent, *request, [shared](PickOutcome outcome) { answer(*shared, outcome); });
}

}  // namespace shell::gtk
