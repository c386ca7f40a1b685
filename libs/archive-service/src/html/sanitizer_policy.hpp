// sanitizer_policy.hpp - what the display sanitiser keeps: elements, attributes, URL schemes.
//
// The lists are those of mail formatting: text, tables, lists, fonts and colours, images and
// links. Everything else goes, and the elements whose content is script, metadata or a nested
// document go together with everything inside them. Names are compared as the parser gives
// them: HTML element and attribute names in lower case.
#pragma once

#include <string_view>

namespace service::html_policy {

/// One of the 78 elements kept (with their allowed attributes).
[[nodiscard]] bool is_allowed_element(std::string_view element) noexcept;

/// script, title, xml, noscript, template, object, iframe, noembed, noframes, frameset: removed
/// together with their content.
[[nodiscard]] bool is_removed_with_content(std::string_view element) noexcept;

/// Allowed on every kept element, or on `element` in particular.
[[nodiscard]] bool is_allowed_attribute(std::string_view element, std::string_view attribute) noexcept;

/// href and src, whose value must pass `has_allowed_scheme`.
[[nodiscard]] bool is_url_attribute(std::string_view attribute) noexcept;

/// True for a relative reference, and for an absolute URL whose scheme, in lower case, is http,
/// https, mailto, cid or data. As a browser reads a URL, C0 controls and spaces at the ends and
/// tabs and line breaks anywhere are ignored when the scheme is found.
[[nodiscard]] bool has_allowed_scheme(std::string_view url) noexcept;

}  // namespace service::html_policy
