// refusal_reason.hpp - the reason part of an argument refusal: what was met, and what was wanted.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell {

/// What a JSON value is, for a refusal: "null", "boolean `true`", "integer `-1`", "floating point
/// `1.5`", `string "…"`, "sequence", "map".
[[nodiscard]] std::string describe_found(const nlohmann::ordered_json& value);

/// The accepted names in order, each in backticks: "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
[[nodiscard]] std::string name_list(std::span<const std::string_view> names);

/// "invalid type: {found}, expected {expected}"
[[nodiscard]] std::string invalid_type(const nlohmann::ordered_json& found, std::string_view expected);
/// "invalid value: {found}, expected {expected}"
[[nodiscard]] std::string invalid_value(std::string_view found, std::string_view expected);
/// "unknown variant `{value}`, expected {names}"
[[nodiscard]] std::string unknown_variant(std::string_view value, std::span<const std::string_view> names);
/// "missing field `{member}`"
[[nodiscard]] std::string missing_field(std::string_view member);
/// "unknown field `{member}`, expected {names}"
[[nodiscard]] std::string unknown_field(std::string_view member, std::span<const std::string_view> names);
/// "invalid length {count}, expected an array of {elements} elements for variant `{tag}`"
[[nodiscard]] std::string invalid_length(std::size_t count, std::size_t elements, std::string_view tag);

}  // namespace shell
