// value_readers.cpp - plain kinds, enumerations and tagged unions read from JSON values.
#include "value_readers.hpp"

#include <array>

#include "refusal_reason.hpp"

namespace shell {
namespace {

// Reads JSON values into strings, counts, flags, enumerations and tagged unions, and returns
// either the value or the reason for refusing it. Readers stop at the first mismatch. Unions are
// read in a fixed order: read_tag picks the variant, check_variant_shape checks its form, and
// variant_member then fetches the members one at a time. Names are matched against the tables
// below, and the position found there becomes the enumerator or the variant number.
constexpr std::string_view kCountKind = "u64";
constexpr std::string_view kTagMember = "type";

// read_export_format casts the position in this table to the enumeration, so the order must match
// the enumerators' values, counted from 0.
constexpr std::array<std::string_view, 3> kExportFormats{
    service::export_format_text(service::ExportFormat::Eml), service::export_format_text(service::ExportFormat::Mbox),
    service::export_format_text(service::ExportFormat::Attachments)};
// The order must match the values of ExportScopeKind, for the same cast in read_export_scope_kind.
constexpr std::array<std::string_view, 3> kScopeKinds{
    service::export_scope_kind_text(service::ExportScopeKind::Selection),
    service::export_scope_kind_text(service::ExportScopeKind::Folder),
    service::export_scope_kind_text(service::ExportScopeKind::Archive)};

// Positions are the case numbers in read_export_scope: 0 is a selection, 1 a folder, and 2 reaches
// the default.
constexpr std::array<std::string_view, 3> kScopeTags{"selection", "folder", "archive"};
constexpr std::array<std::string_view, 1> kSelectionMembers{"ids"};
// The order is also the order of the array form: in ["folder", "x", true] the id comes first and
// the flag second.
constexpr std::array<std::string_view, 2> kFolderMembers{"folderId", "includeSubfolders"};
constexpr std::array<std::string_view, 2> kUiEventTags{"bulk_export_clicked", "extract_all_clicked"};
// The scope comes first here and in kExtractAllMembers, which lets read_ui_event fetch it from
// position 0 for both events.
constexpr std::array<std::string_view, 2> kBulkExportMembers{"scope", "format"};
constexpr std::array<std::string_view, 1> kExtractAllMembers{"scope"};

// The comparison is exact, including case. A failed search returns a refusal that lists the
// accepted names.
std::expected<std::size_t, Reason> find_name(std::string_view name, std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::unexpected(unknown_variant(name, names));
}

}  // namespace

std::expected<std::string, Reason> read_text(const Json& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

// Accepts integers only: 3.0 is a floating point value and "3" a string, and both are refused as
// an invalid type.
std::expected<std::uint64_t, Reason> read_count(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    // Non-negative integers are always parsed as unsigned; what is left here is negative or -0.
    const auto signed_value = value.get<std::int64_t>();
    // A -0 is taken as 0, while -5 is refused with "invalid value: integer `-5`, expected u64".
    if (signed_value == 0) return 0;
    return std::unexpected(invalid_value(describe_found(value), kCountKind));
  }
  return std::unexpected(invalid_type(value, kCountKind));
}

// One bad element refuses the whole list, with the reason for that element. An empty array gives
// an empty list.
std::expected<std::vector<std::uint64_t>, Reason> read_count_list(const Json& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<std::uint64_t> counts;
  counts.reserve(value.size());
  for (const Json& element : value) {
    auto count = read_count(element);
    if (!count) return std::unexpected(std::move(count.error()));
    counts.push_back(*count);
  }
  return counts;
}

std::expected<bool, Reason> read_flag(const Json& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

// An enumeration may be written as its name or as an object with that name as its single key and
// null as the value. With the names `a` and `b`, both "b" and {"b": null} give 1.
std::expected<std::size_t, Reason> read_enumeration(const Json& value, std::span<const std::string_view> names) {
  if (value.is_string()) return find_name(value.get_ref<const std::string&>(), names);
  if (!value.is_object()) return std::unexpected(invalid_type(value, "string or map"));
  // This also refuses an empty object, which the dereference of begin() below relies on.
  if (value.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
  // The object map itself, not the generic iterator: g++ sees no null object behind it.
  const auto& [key, member] = *value.get_ref<const Json::object_t&>().begin();
  auto found = find_name(key, names);
  // The name is checked before its value, so an unknown key is reported as an unknown variant
  // whatever it holds.
  if (!found) return found;
  if (!member.is_null()) return std::unexpected(invalid_type(member, "null"));
  return found;
}

std::expected<service::ExportFormat, Reason> read_export_format(const Json& value) {
  auto found = read_enumeration(value, kExportFormats);
  if (!found) return std::unexpected(std::move(found.error()));
  return static_cast<service::ExportFormat>(*found);
}

std::expected<service::ExportScopeKind, Reason> read_export_scope_kind(const Json& value) {
  auto found = read_enumeration(value, kScopeKinds);
  if (!found) return std::unexpected(std::move(found.error()));
  return static_cast<service::ExportScopeKind>(*found);
}

// Takes an object with a "type" member, or an array whose first element is the tag. The result
// points at `value` without copying it, so the JSON must outlive the Tagged.
std::expected<Tagged, Reason> read_tag(const Json& value, std::span<const std::string_view> tags,
                                       std::string_view union_name) {
  const Json* tag = nullptr;
  if (value.is_object()) {
    const auto member = value.find(kTagMember);
    if (member != value.end()) tag = &*member;
  } else if (value.is_array()) {
    if (!value.empty()) tag = &value.front();
  } else {
    return std::unexpected(invalid_type(value, std::string("internally tagged enum ") + std::string(union_name)));
  }
  // Both an object without the tag member and an empty array arrive here with a null pointer, and
  // both are reported as a missing field.
  if (tag == nullptr) return std::unexpected(missing_field(kTagMember));
  if (!tag->is_string()) return std::unexpected(invalid_type(*tag, "variant identifier"));
  const std::string& name = tag->get_ref<const std::string&>();
  auto variant = find_name(name, tags);
  if (!variant) return std::unexpected(std::move(variant.error()));
  return Tagged{&value, *variant, tags[*variant]};
}

// For an array the length is checked even when others_allowed is set, because members are found by
// position. For an object only unknown names are looked for; a missing member is reported later by
// variant_member.
std::expected<void, Reason> check_variant_shape(const Tagged& tagged, std::span<const std::string_view> members,
                                                bool others_allowed) {
  const Json& value = *tagged.value;
  if (value.is_array()) {
    // One element is added for the tag, so a folder scope with its 2 members needs an array of 3.
    if (value.size() != members.size() + 1) {
      return std::unexpected(invalid_length(value.size(), members.size() + 1, tagged.tag));
    }
    return {};
  }
  if (others_allowed) return {};
  for (const auto& member : value.items()) {
    // The tag is not listed in `members` and would otherwise be refused as unknown.
    if (member.key() == kTagMember) continue;
    bool known = false;
    for (const std::string_view name : members) known = known || name == member.key();
    if (!known) return std::unexpected(unknown_field(member.key(), members));
  }
  return {};
}

// Call this after check_variant_shape: at() throws when the array is too short, and that check has
// settled the length.
std::expected<const Json*, Reason> variant_member(const Tagged& tagged, std::span<const std::string_view> members,
                                                  std::size_t position) {
  const Json& value = *tagged.value;
  // The tag takes index 0, so position 1 is found at index 2.
  if (value.is_array()) return &value.at(position + 1);
  const auto member = value.find(members[position]);
  if (member == value.end()) return std::unexpected(missing_field(members[position]));
  return &*member;
}

// All three variants pass true for others_allowed, so extra members in the object form are ignored
// here, unlike in read_ui_event.
std::expected<service::ExportScope, Reason> read_export_scope(const Json& value) {
  auto tagged = read_tag(value, kScopeTags, "ExportScope");
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  switch (tagged->variant) {
    case 0: {
      if (auto shape = check_variant_shape(*tagged, kSelectionMembers, true); !shape) {
        return std::unexpected(std::move(shape.error()));
      }
      auto ids_value = variant_member(*tagged, kSelectionMembers, 0);
      if (!ids_value) return std::unexpected(std::move(ids_value.error()));
      if (!(*ids_value)->is_array()) return std::unexpected(invalid_type(**ids_value, "a sequence"));
      service::ExportScopeSelection selection;
      selection.ids.reserve((*ids_value)->size());
      // The ids keep their order and any duplicates, and an empty list is accepted. A single id
      // that is not a string refuses the whole scope.
      for (const Json& id : **ids_value) {
        auto text = read_text(id);
        if (!text) return std::unexpected(std::move(text.error()));
        selection.ids.push_back(std::move(*text));
      }
      return selection;
    }
    case 1: {
      if (auto shape = check_variant_shape(*tagged, kFolderMembers, true); !shape) {
        return std::unexpected(std::move(shape.error()));
      }
      auto id_value = variant_member(*tagged, kFolderMembers, 0);
      if (!id_value) return std::unexpected(std::move(id_value.error()));
      auto folder_id = read_text(**id_value);
      if (!folder_id) return std::unexpected(std::move(folder_id.error()));
      auto flag_value = variant_member(*tagged, kFolderMembers, 1);
      if (!flag_value) return std::unexpected(std::move(flag_value.error()));
      auto include_subfolders = read_flag(**flag_value);
      if (!include_subfolders) return std::unexpected(std::move(include_subfolders.error()));
      return service::ExportScopeFolder{.folder_id = std::move(*folder_id), .include_subfolders = *include_subfolders};
    }
    // find_name can only return 0 to 2 for this table, so this is the archive variant. It has no
    // members, and its array form must hold the tag alone.
    default:
      if (auto shape = check_variant_shape(*tagged, {}, true); !shape) return std::unexpected(std::move(shape.error()));
      return service::ExportScopeArchive{};
  }
}

std::expected<service::UiEvent, Reason> read_ui_event(const Json& value) {
  auto tagged = read_tag(value, kUiEventTags, "UiEvent");
  if (!tagged) return std::unexpected(std::move(tagged.error()));
  // The two tables are arrays of different sizes and so of different types; naming the span in one
  // branch gives the conditional a common type.
  const std::span<const std::string_view> members =
      tagged->variant == 0 ? std::span<const std::string_view>(kBulkExportMembers) : kExtractAllMembers;
  // Passing false refuses any object member beyond the tag and the listed names.
  if (auto shape = check_variant_shape(*tagged, members, false); !shape) {
    return std::unexpected(std::move(shape.error()));
  }
  auto scope_value = variant_member(*tagged, members, 0);
  if (!scope_value) return std::unexpected(std::move(scope_value.error()));
  // The scope of an event is just the name of a kind, without the ids or folder that
  // read_export_scope reads.
  auto scope = read_export_scope_kind(**scope_value);
  if (!scope) return std::unexpected(std::move(scope.error()));
  // This event has no format. Returning here keeps position 1 from being looked up in a member
  // list that has one entry.
  if (tagged->variant == 1) return service::ExtractAllClick{*scope};
  auto format_value = variant_member(*tagged, members, 1);
  if (!format_value) return std::unexpected(std::move(format_value.error()));
  auto format = read_export_format(**format_value);
  if (!format) return std::unexpected(std::move(format.error()));
  return service::BulkExportClick{.format = *format, .scope = *scope};
}

}  // namespace shell
