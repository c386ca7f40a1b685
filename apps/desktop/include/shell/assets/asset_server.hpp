// asset_server.hpp - the answer to one request of the webview on the application's own origin.
//
// A request path is percent-decoded and looked up in the embedded table; a path with no asset
// falls back to the same path plus ".html", then plus "/index.html", then to the page shell, so
// no request on the origin fails while the page shell exists. HTML pages carry the page policy.
//
//   auto answer = shell::serve_asset(shell::embedded_assets(), "/index.html");
//   if (answer) respond(answer->body, answer->content_type, answer->content_security_policy);
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets/embedded_assets.hpp"

namespace shell {

/// Longest request path taken; a longer one is answered like a path that names no asset.
inline constexpr std::size_t kMaxRequestPath = 4096;

struct AssetAnswer {
  std::string key;  // the key that was served
  std::vector<std::uint8_t> body;
  std::string_view content_type;
  /// The "Content-Security-Policy" header; for HTML pages only.
  std::optional<std::string> content_security_policy;
};

/// shell::asset_key_for
///
/// The key a request path resolves to, after the fallbacks; none when the table holds not even
/// the page shell.
[[nodiscard]] std::optional<std::string> asset_key_for(const AssetSet& assets, std::string_view request_path);

/// shell::content_type_for
///
/// "text/html", "text/css" or "text/javascript" by the key's extension; other files are served
/// as bytes ("application/octet-stream", or the image and font types the page may use).
[[nodiscard]] std::string_view content_type_for(std::string_view key) noexcept;

/// shell::serve_asset
///
/// The full answer to `request_path`. Fails with a description when no key resolves or when the
/// stored stream does not decode.
[[nodiscard]] std::expected<AssetAnswer, std::string> serve_asset(const AssetSet& assets,
                                                                  std::string_view request_path);

}  // namespace shell
