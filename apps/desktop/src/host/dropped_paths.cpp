// dropped_paths.cpp - file URIs of a drop to UTF-8 paths, and the drag events' payload.
#include "shell/host/dropped_paths.hpp"

#include "text/ascii_case.hpp"
#include "text/ascii_hex.hpp"
#include "text/json_writer.hpp"
#include "text/utf8.hpp"

namespace shell {
// Turns the file URIs of a drop into local paths and writes the payload that reports them to the
// page. file_uri_path answers with an empty string for a URI it cannot take as a local path, and
// dropped_paths counts those in not_local. Paths that are not UTF-8 are set aside in repaired
// form, and the rest keep their order.
std::string file_uri_path(std::string_view uri) {
  if (!text::starts_with_ascii_case_insensitive(uri, "file://")) return {};
  std::string_view rest = uri.substr(7);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return {};
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return {};
  rest = rest.substr(slash);
  std::string path;
  path.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '?' || rest[i] == '#') break;
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Two digits must follow the percent sign: "%41" gives 4 * 16 + 1 = 65, the letter A. "%00" is
    // refused below, since a NUL would end the path early in C calls.
    if (i + 2 >= rest.size()) return {};
    const int high = text::ascii_hex_value(rest[i + 1]);
    const int low = text::ascii_hex_value(rest[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return {};
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

DroppedPaths dropped_paths(std::span<const std::string> uris) {
  DroppedPaths dropped;
  // URIs beyond kMaxDroppedPaths are neither kept nor counted.
  for (std::size_t i = 0; i < uris.size() && i < kMaxDroppedPaths; ++i) {
    std::string path = file_uri_path(uris[i]);
    if (path.empty()) {
      ++dropped.not_local;
    } else if (!text::utf8::is_valid(path)) {
      dropped.not_utf8.push_back(text::utf8::to_valid_utf8(path));
    } else {
      dropped.paths.push_back(std::move(path));
    }
  }
  return dropped;
}

std::string drop_payload(std::span<const std::string> paths, int x, int y) {
  text::JsonWriter json;
  json.begin_object();
  json.key("paths");
  json.string_array(paths);
  json.key("position");
  json.begin_object();
  json.member("x", x);
  json.member("y", y);
  json.end_object();
  json.end_object();
  return std::move(json).take();
}

}  // namespace shell
