// page_policy.cpp - writes the page policy with the script hashes of one page.
#include "shell/assets/page_policy.hpp"

namespace shell {

std::string compose_policy(std::span<const PolicyDirective> directives,
                           std::span<const std::string_view> script_hashes) {
  std::string policy;
  for (const PolicyDirective& directive : directives) {
    if (!policy.empty()) policy += "; ";
    policy.append(directive.name).append(" ").append(directive.sources);
    if (directive.sent_as_configured || directive.name != "script-src") continue;
    for (const std::string_view hash : script_hashes) policy.append(" ").append(hash);
  }
  return policy;
}

}  // namespace shell
