// item_kind.hpp - the kind of an item (e-mail, meeting, contact, ...) from its message class.
#pragma once

#include <optional>
#include <string_view>

namespace archive {

enum class ItemKind { Email, Meeting, Appointment, Contact, DistributionList, Task, Note, Journal, Report, Other };

/// "email", "meeting", "appointment", "contact", "distribution-list", "task", "note", "journal",
/// "report" or "other".
[[nodiscard]] std::string_view item_kind_text(ItemKind kind) noexcept;

/// The kind of message class `message_class` (absent, empty or blank: email). Pure.
[[nodiscard]] ItemKind message_kind(std::optional<std::string_view> message_class);

/// True when `message_class` equals `name` or begins with `name` followed by a full stop.
[[nodiscard]] bool class_matches(std::string_view message_class, std::string_view name) noexcept;

}  // namespace archive
