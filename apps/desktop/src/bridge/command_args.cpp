// command_args.cpp - parsing one call's payload with a depth bound, and the refusal texts.
#include "shell/bridge/command_args.hpp"

#include <fmt/format.h>

#include "value_readers.hpp"

namespace shell {

struct CommandArgs::Payload {
  Json value;
};

namespace {

// The payload as JSON, or none when it is not JSON text or nests deeper than kMaxPayloadDepth.
// The parser keeps its own stack (no recursion); the callback stops keeping values once the
// bound is passed and the text is refused whole afterwards.
std::optional<Json> parse_payload(std::string_view text) {
  bool too_deep = false;
  const Json::parser_callback_t bound = [&too_deep](int depth, Json::parse_event_t event, Json&) {
    if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) {
      // `depth` counts the containers around this one.
      if (static_cast<std::size_t>(depth) >= kMaxPayloadDepth) too_deep = true;
    }
    return !too_deep;
  };
  try {
    Json value = Json::parse(text, bound, /*allow_exceptions=*/false);
    if (too_deep || value.is_discarded()) return std::nullopt;
    return value;
  } catch (...) {
    // Nothing is thrown for a malformed text; memory exhaustion is the one way here.
    return std::nullopt;
  }
}

}  // namespace

CommandArgs::CommandArgs(std::string_view command, std::unique_ptr<Payload> payload)
    : command_(command), payload_(std::move(payload)) {}

CommandArgs::CommandArgs(CommandArgs&&) noexcept = default;
CommandArgs& CommandArgs::operator=(CommandArgs&&) noexcept = default;
CommandArgs::~CommandArgs() = default;

CommandArgs CommandArgs::from_json(std::string_view command, std::string_view payload) {
  std::optional<Json> value = parse_payload(payload);
  if (!value) return from_bytes(command);
  return CommandArgs(command, std::make_unique<Payload>(Payload{std::move(*value)}));
}

CommandArgs CommandArgs::from_bytes(std::string_view command) { return CommandArgs(command, nullptr); }

Refusal CommandArgs::refusal(std::string_view key, std::string_view reason) const {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command_, reason);
}

std::expected<const Json*, Refusal> CommandArgs::member(std::string_view key) const {
  if (!payload_) {
    return std::unexpected(refusal(
        key,
        fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command_, key)));
  }
  const Json& object = payload_->value;
  if (object.is_object()) {
    const auto found = object.find(key);
    if (found != object.end()) return &*found;
  }
  return std::unexpected(refusal(key, fmt::format("command {} missing required key {}", command_, key)));
}

template <typename T, typename Read>
std::expected<T, Refusal> CommandArgs::read(std::string_view key, Read read_value) const {
  auto value = member(key);
  if (!value) return std::unexpected(std::move(value.error()));
  auto read = read_value(**value);
  if (!read) return std::unexpected(refusal(key, read.error()));
  return std::move(*read);
}

std::expected<std::string, Refusal> CommandArgs::text(std::string_view key) const {
  return read<std::string>(key, read_text);
}

std::expected<std::uint64_t, Refusal> CommandArgs::count(std::string_view key) const {
  return read<std::uint64_t>(key, read_count);
}

std::expected<std::vector<std::uint64_t>, Refusal> CommandArgs::count_list(std::string_view key) const {
  return read<std::vector<std::uint64_t>>(key, read_count_list);
}

std::expected<service::ExportFormat, Refusal> CommandArgs::export_format(std::string_view key) const {
  return read<service::ExportFormat>(key, read_export_format);
}

std::expected<service::ExportScope, Refusal> CommandArgs::export_scope(std::string_view key) const {
  return read<service::ExportScope>(key, read_export_scope);
}

std::expected<service::UiEvent, Refusal> CommandArgs::ui_event(std::string_view key) const {
  return read<service::UiEvent>(key, read_ui_event);
}

}  // namespace shell
