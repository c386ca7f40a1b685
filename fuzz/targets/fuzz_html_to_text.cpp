// fuzz_html_to_text.cpp - fuzz input: an HTML body. The first byte picks the prefix limit of
// html_to_text_prefix; the whole input goes through html_to_text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/html_to_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const std::string whole = service::html_to_text(html);
  if (size == 0) return 0;
  const std::size_t limit = data[0];
  const std::string prefix = service::html_to_text_prefix(html.substr(1), limit);
  const std::string rest = service::html_to_text(html.substr(1));
  // What the prefix form promises: a prefix of the whole, and all of it when that is short.
  if (!rest.starts_with(prefix)) std::abort();
  if (rest.size() <= limit ? prefix != rest : prefix.size() <= limit) std::abort();
  return 0;
}
