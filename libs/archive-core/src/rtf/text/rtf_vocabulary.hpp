// rtf_vocabulary.hpp - the RTF control words whose meaning the text converter needs to know.
//
//   if (group_just_opened && archive::rtf::is_ignorable_destination(word)) group.output_on = false;
//   auto code_page = archive::rtf::code_page_for_charset(204);  // 1251
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace archive::rtf {

/// Destinations whose content is never visible text (font tables, pictures, document info...):
/// a group opened by one of these words is skipped. Compared exactly, case-sensitively.
[[nodiscard]] bool is_ignorable_destination(std::string_view word) noexcept;

/// The Windows code page of an `\fcharset` value, or nothing for sets with no code page of their
/// own (symbol, OEM, Mac and the rest), which then read in the document encoding.
[[nodiscard]] std::optional<std::uint32_t> code_page_for_charset(std::int32_t charset) noexcept;

}  // namespace archive::rtf
