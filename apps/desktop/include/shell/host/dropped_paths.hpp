// dropped_paths.hpp - the local paths of a file drop, from the "text/uri-list" the drag offered.
//
// Only "file:" locations on this machine (no host, or "localhost") are paths; anything else in
// the list is left out. A path whose bytes are not UTF-8 cannot travel to the page as text, so it
// is left out too and reported, for the shell to say so.
//
//   const shell::DroppedPaths dropped = shell::dropped_paths(uris);
//   emit("drag-drop", shell::drop_payload(dropped.paths));
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

/// Most locations read from one drop; the rest are ignored.
inline constexpr std::size_t kMaxDroppedPaths = 1024;

struct DroppedPaths {
  std::vector<std::string> paths;     // UTF-8 paths, in the drag's order
  std::vector<std::string> not_utf8;  // paths left out, with each invalid byte replaced by U+FFFD
  std::size_t not_local = 0;          // locations that are no local file
};

/// shell::file_uri_path
///
/// The percent-decoded path of a "file:" URI with an empty or "localhost" host; empty when the
/// URI is none (another scheme, another host, a relative path, or an encoded NUL byte).
[[nodiscard]] std::string file_uri_path(std::string_view uri);

[[nodiscard]] DroppedPaths dropped_paths(std::span<const std::string> uris);

/// {"paths":[…],"position":{"x":X,"y":Y}}: the payload of the drag events.
[[nodiscard]] std::string drop_payload(std::span<const std::string> paths, int x, int y);

}  // namespace shell
