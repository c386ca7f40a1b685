// value_readers.hpp - one JSON value read as one kind of argument, or the reason it cannot be.
//
// The reasons are those of an argument refusal without the "invalid args …" head, which the
// caller adds with the key and the command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/export/export_kinds.hpp"
#include "service/export/export_scope.hpp"
#include "service/session/ui_event.hpp"

namespace shell {

using Json = nlohmann::ordered_json;
using Reason = std::string;

[[nodiscard]] std::expected<std::string, Reason> read_text(const Json& value);
[[nodiscard]] std::expected<std::uint64_t, Reason> read_count(const Json& value);
[[nodiscard]] std::expected<std::vector<std::uint64_t>, Reason> read_count_list(const Json& value);
[[nodiscard]] std::expected<bool, Reason> read_flag(const Json& value);

/// The position in `names` of an enumeration value given as "name" or {"name":null}.
[[nodiscard]] std::expected<std::size_t, Reason> read_enumeration(const Json& value,
                                                                  std::span<const std::string_view> names);
[[nodiscard]] std::expected<service::ExportFormat, Reason> read_export_format(const Json& value);
[[nodiscard]] std::expected<service::ExportScopeKind, Reason> read_export_scope_kind(const Json& value);

/// A tagged union's value whose tag names variant `variant`, as an object or as an array.
struct Tagged {
  const Json* value;
  std::size_t variant;
  std::string_view tag;
};

/// The tag of `value`: the member "type" of an object, or the first element of an array. Anything
/// else expects "internally tagged enum {union_name}".
[[nodiscard]] std::expected<Tagged, Reason> read_tag(const Json& value, std::span<const std::string_view> tags,
                                                     std::string_view union_name);

/// Checks the shape of the variant whose members are `members`: an array form must hold the tag
/// and exactly one element per member; an object form may hold other members only when
/// `others_allowed` (the first other one in the object's order is refused).
[[nodiscard]] std::expected<void, Reason> check_variant_shape(const Tagged& tagged,
                                                              std::span<const std::string_view> members,
                                                              bool others_allowed);

/// The variant's member `members[position]`: by name in the object form, by position after the
/// tag in the array form. REQUIRES: `check_variant_shape` passed.
[[nodiscard]] std::expected<const Json*, Reason> variant_member(const Tagged& tagged,
                                                                std::span<const std::string_view> members,
                                                                std::size_t position);

/// An export scope; members of other variants and unknown members are ignored.
[[nodiscard]] std::expected<service::ExportScope, Reason> read_export_scope(const Json& value);
/// A user-interface event; no member beyond the variant's own is allowed.
[[nodiscard]] std::expected<service::UiEvent, Reason> read_ui_event(const Json& value);

}  // namespace shell
