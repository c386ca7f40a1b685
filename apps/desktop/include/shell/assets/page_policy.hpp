// page_policy.hpp - the content security policy of the page and how it is written for one page.
//
// The directives are fixed. Script sources are extended with the hashes of the page's scripts
// when an HTML page is served; style sources are sent exactly as configured, so the page's inline
// style attributes keep working while no inline script runs.
//
//   const std::string header = shell::compose_policy(shell::kPagePolicy, assets.script_hashes("/index.html"));
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace shell {

struct PolicyDirective {
  std::string_view name;
  /// The sources as one text, exactly as sent.
  std::string_view sources;
  /// Sent as configured: no hash or nonce is ever added.
  bool sent_as_configured = false;
};

/// The page's policy, by directive name. The bridge reaches the shell through the webview's
/// script messages, which have no network origin, so the page may connect nowhere. A frame may
/// be sent to a web or mail location so that the attempt reaches the window's navigation policy,
/// which refuses it and hands a followed link to the page: the message body frame runs no script
/// of its own to ask first, and a navigation stopped here would never be seen.
inline constexpr std::array<PolicyDirective, 10> kPagePolicy = {{
    {"base-uri", "'none'"},
    {"connect-src", "'none'"},
    {"default-src", "'self'"},
    {"font-src", "'self' data:"},
    {"form-action", "'none'"},
    {"frame-src", "'self' http: https: mailto:"},
    {"img-src", "'self' data:"},
    {"object-src", "'none'"},
    {"script-src", "'self'"},
    {"style-src", "'self' 'unsafe-inline'", true},
}};

/// shell::compose_policy
///
/// The policy text of an HTML page: "name sources" per directive, joined by "; ". A directive
/// that may be extended and that concerns scripts gets every hash appended after its sources,
/// each after one space ("'self'" is among its sources already).
[[nodiscard]] std::string compose_policy(std::span<const PolicyDirective> directives,
                                         std::span<const std::string_view> script_hashes);

}  // namespace shell
