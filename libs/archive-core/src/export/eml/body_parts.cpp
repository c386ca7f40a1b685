// body_parts.cpp - body leaves, their transfer encoding, and the alternative/related/mixed tree.
#include "export/eml/body_parts.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "archive/mime/body_encoding.hpp"
#include "archive/mime/content_id.hpp"
#include "archive/source/body_selection.hpp"
#include "export/eml/line_checks.hpp"
#include "text/encoding.hpp"

namespace archive::eml_detail {
namespace {

constexpr std::string_view kTextPlainHeaders = "Content-Type: text/plain; charset=utf-8\r\n";

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A body stands unencoded only when it is short-lined ASCII without NUL.
TransferEncoding body_encoding(std::span<const std::uint8_t> bytes) {
  return is_seven_bit_text(bytes) && lines_shorter_than(bytes, kMaxLineWithCr) ? TransferEncoding::SevenBit
                                                                               : TransferEncoding::QuotedPrintable;
}

MimePart body_leaf(std::string headers, LeafContent content) {
  const TransferEncoding encoding = body_encoding(*held_bytes(content));
  return MimePart{part_body::Leaf{.record_index = std::nullopt,
                                  .headers = std::move(headers),
                                  .content = std::move(content),
                                  .encoding = encoding}};
}

// Bodies whose line ends are all CR LF already, as stored text mostly is, go into the tree as
// they are; the others as a repaired copy.
MimePart body_leaf(std::string headers, std::vector<std::uint8_t> bytes) {
  if (!has_only_crlf_line_ends(bytes)) bytes = normalize_crlf(bytes);
  return body_leaf(std::move(headers), leaf_content::Bytes{std::move(bytes)});
}

MimePart text_leaf(std::string headers, std::string text) {
  if (has_only_crlf_line_ends(bytes_of(text)))
    return body_leaf(std::move(headers), leaf_content::Text{std::move(text)});
  return body_leaf(std::move(headers), leaf_content::Bytes{normalize_crlf(bytes_of(text))});
}

// UTF-16 HTML cannot go through byte-wise line-end repair or the ASCII cid: search, so it is
// carried as UTF-8 instead.
struct HtmlText {
  std::vector<std::uint8_t> bytes;
  std::string charset;
};

HtmlText html_in_writable_charset(std::vector<std::uint8_t> bytes, const std::string& charset) {
  const std::optional<text::Encoding> encoding = text::encoding_for_label(charset);
  if (!encoding || (*encoding != text::Encoding::Utf16Le && *encoding != text::Encoding::Utf16Be)) {
    return {std::move(bytes), charset};
  }
  text::DecodeResult decoded = text::decode_with_bom(bytes, *encoding);
  const std::span<const std::uint8_t> text = bytes_of(decoded.text);
  return {std::vector<std::uint8_t>(text.begin(), text.end()), "utf-8"};
}

MimePart multipart(std::string_view subtype, std::vector<MimePart> children) {
  return MimePart{part_body::Multipart{.headers = {}, .children = std::move(children), .subtype = subtype}};
}

}  // namespace

MessageBodies build_message_bodies(const BodyParts& stored, EmlReport& report, bool is_top_level) {
  BodySelection selection = select_body(stored);
  for (std::string& note : selection.conversions) report.notes.push_back(std::move(note));
  for (const std::string& warning : selection.warnings) report.notices.push_back(body_notice(warning));

  MessageBodies bodies;
  std::vector<std::string> labels;
  if (selection.text) {
    labels.push_back(fmt::format("text:{}", to_string(selection.text_origin)));
    bodies.text = text_leaf(std::string(kTextPlainHeaders), std::move(*selection.text));
  }
  if (selection.html) {
    labels.push_back(fmt::format("html:{}", to_string(selection.html_origin)));
    HtmlText html = html_in_writable_charset(std::move(*selection.html), selection.html_charset);
    bodies.cid_references = collect_cid_references(html.bytes);
    bodies.html =
        body_leaf(fmt::format("Content-Type: text/html; charset={}\r\n", html.charset), std::move(html.bytes));
  }
  if (selection.rtf) {
    labels.emplace_back("rtf:Original");
    bodies.rtf = body_leaf("Content-Type: text/rtf\r\n", std::move(*selection.rtf));
  }
  if (is_top_level)
    report.body_origin = labels.empty() ? std::string("none") : fmt::format("{}", fmt::join(labels, "+"));
  return bodies;
}

MimePart assemble_part_tree(MessageBodies bodies, std::vector<MimePart> inline_parts,
                            std::vector<MimePart> attached_parts) {
  std::optional<MimePart> html_side;
  if (bodies.html && !inline_parts.empty()) {
    std::vector<MimePart> related;
    related.reserve(inline_parts.size() + 1);
    related.push_back(std::move(*bodies.html));
    for (MimePart& part : inline_parts) related.push_back(std::move(part));
    html_side = multipart("related", std::move(related));
  } else if (bodies.html) {
    html_side = std::move(bodies.html);
  }

  std::vector<MimePart> alternatives;
  for (std::optional<MimePart>* body : {&bodies.text, &html_side, &bodies.rtf}) {
    if (*body) alternatives.push_back(std::move(**body));
  }
  std::optional<MimePart> body;
  if (alternatives.size() == 1) {
    body = std::move(alternatives.front());
  } else if (alternatives.size() > 1) {
    body = multipart("alternative", std::move(alternatives));
  }

  if (attached_parts.empty()) {
    if (body) return std::move(*body);
    return MimePart{part_body::Leaf{.record_index = std::nullopt,
                                    .headers = std::string(kTextPlainHeaders),
                                    .content = leaf_content::Bytes{},
                                    .encoding = TransferEncoding::SevenBit}};
  }
  std::vector<MimePart> mixed;
  mixed.reserve(attached_parts.size() + 1);
  if (body) mixed.push_back(std::move(*body));
  for (MimePart& part : attached_parts) mixed.push_back(std::move(part));
  return multipart("mixed", std::move(mixed));
}

}  // namespace archive::eml_detail
