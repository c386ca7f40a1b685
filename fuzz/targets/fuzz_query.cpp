// fuzz_query.cpp - fuzz input: the text typed into the search box. Parsed, then turned into
// the JSON the page gets (which throws on text that is not UTF-8).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "query/search_query.hpp"
#include "text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = service::parse_search_query(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) {
    if (!text::utf8::is_valid(parsed.error())) std::abort();
    return 0;
  }
  for (const auto* list : {&parsed->text, &parsed->from, &parsed->to, &parsed->subject, &parsed->folder}) {
    for (const auto& term : *list) {
      if (term.empty() || !text::utf8::is_valid(term)) std::abort();
    }
  }
  (void)service::to_json(*parsed).dump();
  return 0;
}
