// parsed_query.cpp - the JSON form of a parsed query.
#include "service/query/parsed_query.hpp"

#include <nlohmann/json.hpp>

namespace service {
namespace {

template <typename T>
[[nodiscard]] nlohmann::ordered_json optional_json(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json to_json(const ParsedQuery& query) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["text"] = query.text;
  json["from"] = query.from;
  json["to"] = query.to;
  json["subject"] = query.subject;
  json["folder"] = query.folder;
  json["after"] = optional_json(query.after);
  json["before"] = optional_json(query.before);
  json["hasAttachment"] = optional_json(query.has_attachment);
  return json;
}

}  // namespace service
