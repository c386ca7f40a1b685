// address_rule.hpp - which of a party's stored addresses is usable for sending.
#pragma once

#include <optional>
#include <string>

namespace archive {

/// The SMTP address when present; else the e-mail address when its type is "SMTP" (any ASCII
/// case) or it contains '@'; else nothing.
[[nodiscard]] std::optional<std::string> usable_address(const std::optional<std::string>& smtp,
                                                        const std::optional<std::string>& email,
                                                        const std::optional<std::string>& type);

}  // namespace archive
