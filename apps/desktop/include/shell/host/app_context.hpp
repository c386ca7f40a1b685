// app_context.hpp - the application's fixed configuration: identity, version, the one window, the
// page's security settings, the window icon and the embedded page.
//
// Every value is a constant of the build; nothing is read from a file, the environment or the
// command line. `main` builds the context once, on a thread of its own, before the window exists.
//
//   auto context = shell::build_context_on_thread(shell::embedded_assets());
//   if (!context) return fail(context.error());
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "shell/assets/embedded_assets.hpp"
#include "shell/assets/page_policy.hpp"

namespace shell {

/// The application's own origin: the page is served from this scheme and host only.
inline constexpr std::string_view kAppScheme = "quillmere";
inline constexpr std::string_view kAppHost = "localhost";

/// The one window and its webview.
struct WindowDescription {
  std::string_view label = "main";
  /// The page the window opens, on the application's own origin.
  std::string_view url = "quillmere://localhost/index.html";
  std::string_view title = "Quillmere";
  int width = 1320;
  int height = 840;
  int min_width = 900;
  int min_height = 560;
  bool resizable = true;
  /// Files dropped on the window reach the page as drag events with their paths.
  bool file_drops = true;
  /// The webview keeps no cookies, storage or cache on disk.
  bool private_browsing = true;
  bool keyboard_zoom = false;
};

/// A semantic version without pre-release or build parts.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  [[nodiscard]] std::string to_string() const;
};

struct AppContext {
  std::string_view product_name;
  SemanticVersion version;
  std::string_view identifier;
  WindowDescription window;
  std::span<const PolicyDirective> policy;
  /// Every page runs "Object.freeze(Object.prototype)" before its own scripts.
  bool freeze_prototype = true;
  /// The window icon: 32 x 32 pixels, 8-bit RGBA, rows top to bottom.
  std::span<const std::uint8_t> window_icon;
  AssetSet assets;
};

/// The window icon's side in pixels.
inline constexpr int kWindowIconSize = 32;

/// shell::parse_semantic_version
///
/// "MAJOR.MINOR.PATCH" of decimal numbers without leading zeros; fails with the reason.
[[nodiscard]] std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text);

/// shell::build_context
///
/// The complete context around `assets`. Fails only when one of the fixed texts does not parse.
[[nodiscard]] std::expected<AppContext, std::string> build_context(AssetSet assets);

/// What went wrong when building the context on its thread.
struct ContextFailure {
  enum class Kind : unsigned char { ThreadNotCreated, BuildFailed };
  Kind kind;
  std::string message;
};

/// The context thread's stack: 8 MiB.
inline constexpr std::size_t kContextThreadStack = 8U * 1024U * 1024U;

/// shell::build_context_on_thread
///
/// Runs `build_context` on a new thread with a stack of `kContextThreadStack` bytes, joins it at
/// once and returns its result.
[[nodiscard]] std::expected<AppContext, ContextFailure> build_context_on_thread(AssetSet assets);

}  // namespace shell
