// asset_server.cpp - request path to key, content type and policy, and the decoded body.
#include "shell/assets/asset_server.hpp"

#include <array>
#include <utility>

#include "shell/assets/page_policy.hpp"
#include "text/ascii_hex.hpp"
#include "text/utf8.hpp"

namespace shell {
namespace {

// Turns a request path into a complete answer: the path is decoded and matched to a stored key,
// the body is decoded, and the content type follows from the key found, not from the path asked
// for. HTML answers also get UTF-8 repair and a security policy. A path that matches nothing falls
// back to this page.
constexpr std::string_view kPageShell = "/index.html";

/// "%41" becomes "A"; a "%" not followed by two hexadecimal digits stays as it is.
std::string percent_decoded(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Decoding is a single pass, so "%2541" yields "%41" and not "A".
    if (path[i] == '%' && i + 2 < path.size()) {
      const int high = text::ascii_hex_value(path[i + 1]);
      const int low = text::ascii_hex_value(path[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += path[i];
  }
  return out;
}

}  // namespace

std::optional<std::string> asset_key_for(const AssetSet& assets, std::string_view request_path) {
  // An overlong path is treated as empty and so ends at the page shell.
  std::string path = request_path.size() > kMaxRequestPath ? std::string() : percent_decoded(request_path);
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.ends_with('/')) path.pop_back();
  if (path.empty()) path = "index.html";
  const std::string key = "/" + path;
  // For "/docs/" the candidates are "/docs", "/docs.html", "/docs/index.html", then the shell;
  // nullopt therefore means the set lacks "/index.html" itself.
  for (std::string candidate : {key, key + ".html", key + "/index.html", std::string(kPageShell)}) {
    if (assets.find(candidate) != nullptr) return candidate;
  }
  return std::nullopt;
}

std::string_view content_type_for(std::string_view key) noexcept {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes = {{
      {".html", "text/html"},
      {".css", "text/css"},
      {".js", "text/javascript"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".json", "application/json"},
  }};
  for (const auto& [extension, type] : kTypes) {
    // The match is case-sensitive; the returned view refers to a string literal, so it outlives
    // the local table.
    if (key.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

std::expected<AssetAnswer, std::string> serve_asset(const AssetSet& assets, std::string_view request_path) {
  std::optional<std::string> key = asset_key_for(assets, request_path);
  if (!key) return std::unexpected(std::string("the page shell is missing"));
  // The lookup cannot be null here, since asset_key_for returns only keys it found in this same
  // set.
  auto body = decode_asset(*assets.find(*key));
  if (!body) return std::unexpected(std::move(body).error());
  AssetAnswer answer{*key, std::move(*body), content_type_for(*key), std::nullopt};
  if (key->ends_with(".html")) {
    const std::string_view bytes(reinterpret_cast<const char*>(answer.body.data()), answer.body.size());
    if (!text::utf8::is_valid(bytes)) {
      // The repaired text is a separate string because `bytes` still views the body being
      // replaced.
      const std::string valid = text::utf8::to_valid_utf8(bytes);
      answer.body.assign(valid.begin(), valid.end());
    }
    answer.content_security_policy = compose_policy(kPagePolicy, assets.script_hashes(*key));
  }
  return answer;
}

}  // namespace shell
