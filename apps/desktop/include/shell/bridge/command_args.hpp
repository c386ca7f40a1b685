// command_args.hpp - the page's arguments of one command call, read into typed values.
//
// The page calls a command with one JSON object whose members are the arguments, by key. A
// command reads its arguments one after another in its own order; the first one that is absent
// or cannot be read refuses the whole call with a plain text, and the command reads no further:
//
//   "invalid args `{key}` for command `{command}`: {reason}"
//
// The readers check form only (an id's generation, a path or the length of a selection are the
// service's to judge). The reasons, by what was met:
//
//   no member with the key        command {command} missing required key {key}
//   a bytes payload               command {command} expected a value for key {key} but the IPC
//                                 call used a bytes payload
//   a wrong JSON kind, null too   invalid type: {found}, expected {expected}
//   a negative count              invalid value: {found}, expected {expected}
//   a name that names nothing     unknown variant `{value}`, expected {names}
//   a tag or member absent        missing field `{member}`
//   a member an event lacks       unknown field `{member}`, expected {names}
//   an array of the wrong length  invalid length {count}, expected {what}
//
// {found} is "null", "boolean `true`", "integer `-1`", "floating point `10.0`" (the shortest text
// that reads back as the number, ".0" on a whole one), `string "…"`, "sequence" or "map".
// Choices of our own where the wording is open:
// - a count expects "u64", the name of the unsigned 64-bit kind;
// - an enumeration object whose one member holds something other than null expects "null";
// - an array form of a tagged union counts all its elements, the tag included, and expects "an
//   array of 3 elements for variant `folder`" ("1 element" for a variant without members);
// - "-0" is a count of 0: its value is not negative;
// - an event object is checked for members it may not have (the first in the payload's order)
//   before its own members are read in declared order;
// - a payload that is not JSON text at all (malformed, ill-formed UTF-8, or nested deeper than
//   `kMaxPayloadDepth`) is no JSON object: it is refused as a bytes payload, for the first
//   argument the command reads. A payload that is JSON but not an object has no members, so its
//   first argument is missing.
// Keys and members are matched exactly, case included; other members of the payload are
// ignored. A key given twice counts with its last value.
//
//   auto args = shell::CommandArgs::from_json("list_messages", payload);
//   auto folder_id = args.text("folderId");
//   if (!folder_id) return refuse(folder_id.error());
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "service/export/export_kinds.hpp"
#include "service/export/export_scope.hpp"
#include "service/session/ui_event.hpp"

namespace shell {

/// Deepest nesting of arrays and objects in a payload, the payload object itself counting as 1.
inline constexpr std::size_t kMaxPayloadDepth = 64;

/// A refusal text, ready to reject the call with (as a JSON string, not an error object).
using Refusal = std::string;

class CommandArgs {
 public:
  /// shell::CommandArgs::from_json
  ///
  /// The arguments of one call of `command` whose payload is the JSON text `payload`. Never
  /// fails here: a payload that cannot be read is refused by the first argument read from it.
  [[nodiscard]] static CommandArgs from_json(std::string_view command, std::string_view payload);
  /// A call of `command` that carried raw bytes instead of a JSON object.
  [[nodiscard]] static CommandArgs from_bytes(std::string_view command);

  CommandArgs(CommandArgs&&) noexcept;
  CommandArgs& operator=(CommandArgs&&) noexcept;
  ~CommandArgs();

  /// A string, any content, the empty one included.
  [[nodiscard]] std::expected<std::string, Refusal> text(std::string_view key) const;
  /// A number without fraction or exponent from 0 to 18446744073709551615.
  [[nodiscard]] std::expected<std::uint64_t, Refusal> count(std::string_view key) const;
  /// An array of counts, [] included; one bad element refuses the whole list.
  [[nodiscard]] std::expected<std::vector<std::uint64_t>, Refusal> count_list(std::string_view key) const;
  /// "eml", "mbox", "attachments", as a string or as an object {"eml":null}.
  [[nodiscard]] std::expected<service::ExportFormat, Refusal> export_format(std::string_view key) const;
  /// {"type":"selection","ids":[…]}, {"type":"folder","folderId":…,"includeSubfolders":true} or
  /// {"type":"archive"}, or the arrays ["selection",ids], ["folder",id,flag] and ["archive"];
  /// other members are ignored, those of other variants included.
  [[nodiscard]] std::expected<service::ExportScope, Refusal> export_scope(std::string_view key) const;
  /// {"type":"bulk_export_clicked","scope":…,"format":…} or {"type":"extract_all_clicked",
  /// "scope":…}, or the arrays ["bulk_export_clicked",scope,format] and ["extract_all_clicked",
  /// scope]; no other member is allowed.
  [[nodiscard]] std::expected<service::UiEvent, Refusal> ui_event(std::string_view key) const;

 private:
  struct Payload;
  CommandArgs(std::string_view command, std::unique_ptr<Payload> payload);

  /// The member `key`, or the refusal for a bytes payload or a missing key.
  [[nodiscard]] std::expected<const nlohmann::ordered_json*, Refusal> member(std::string_view key) const;
  [[nodiscard]] Refusal refusal(std::string_view key, std::string_view reason) const;
  template <typename T, typename Read>
  [[nodiscard]] std::expected<T, Refusal> read(std::string_view key, Read read_value) const;

  std::string command_;
  /// Absent for a bytes payload or a text that is not JSON.
  std::unique_ptr<Payload> payload_;
};

}  // namespace shell
