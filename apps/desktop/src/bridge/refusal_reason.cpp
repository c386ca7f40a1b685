// refusal_reason.cpp - the fixed wordings of argument refusals.
#include "refusal_reason.hpp"

#include <fmt/format.h>

#include "text/json_writer.hpp"

namespace shell {

// Builds the texts that say why an argument was refused. describe_found words the value that was
// met and name_list the names that were accepted; the remaining functions set these into fixed
// sentences. Nothing is checked here: the readers decide on a refusal and pass in what to say.
std::string describe_found(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::null:
      return "null";
    case nlohmann::ordered_json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    // Unsigned and signed integers are read by their own types, so that 18446744073709551615 and
    // -1 both print exactly; one shared type could not hold both.
    case nlohmann::ordered_json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case nlohmann::ordered_json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case nlohmann::ordered_json::value_t::number_float:
      return fmt::format("floating point `{}`", text::shortest_double(value.get<double>()));
    case nlohmann::ordered_json::value_t::string:
      return fmt::format("string \"{}\"", value.get_ref<const std::string&>());
    // Containers are named by kind only, so their content does not enter the message.
    case nlohmann::ordered_json::value_t::array:
      return "sequence";
    // Objects share the final return with two types that are listed so that the switch names each
    // JSON type.
    case nlohmann::ordered_json::value_t::object:
    case nlohmann::ordered_json::value_t::binary:
    case nlohmann::ordered_json::value_t::discarded:
      break;
  }
  return "map";
}

std::string name_list(std::span<const std::string_view> names) {
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  // Reached with three or more names, or with none, in which case only the opening words are
  // returned.
  std::string list = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list.append(", ");
    list.append(fmt::format("`{}`", names[i]));
  }
  return list;
}

std::string invalid_type(const nlohmann::ordered_json& found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_found(found), expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string unknown_variant(std::string_view value, std::span<const std::string_view> names) {
  return fmt::format("unknown variant `{}`, expected {}", value, name_list(names));
}

std::string missing_field(std::string_view member) { return fmt::format("missing field `{}`", member); }

std::string unknown_field(std::string_view member, std::span<const std::string_view> names) {
  return fmt::format("unknown field `{}`, expected {}", member, name_list(names));
}

// The element count includes the tag. A folder scope sent as an array of 2 gives "invalid length
// 2, expected an array of 3 elements for variant `folder`"; with one element expected, the plural
// ending is dropped.
std::string invalid_length(std::size_t count, std::size_t elements, std::string_view tag) {
  return fmt::format("invalid length {}, expected an array of {} element{} for variant `{}`", count, elements,
                     elements == 1 ? "" : "s", tag);
}

}  // namespace shell
