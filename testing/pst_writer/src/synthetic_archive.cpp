// synthetic_archive.cpp - the streamed large-archive writer.
#include "pst_writer/synthetic_archive.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "messaging/context_images.hpp"
#include "pff/nodes.hpp"
#include "pst_writer/archive_output.hpp"
#include "pst_writer/block_format.hpp"
#include "pst_writer/btree_writer.hpp"
#include "pst_writer/header_format.hpp"
#include "pst_writer/ids.hpp"
#include "pst_writer/ltp/name_to_id_map_writer.hpp"
#include "pst_writer/ltp/property_value.hpp"
#include "pst_writer/messaging/folder_writer.hpp"
#include "pst_writer/messaging/named_properties.hpp"
#include "pst_writer/messaging/property_tags.hpp"
#include "pst_writer/page_format.hpp"

namespace pst_writer {
namespace {

constexpr std::size_t kPatternSize = std::size_t{1} << 16;
constexpr std::uint32_t kFirstFolderIndex = 0x400;
constexpr std::uint32_t kFirstItemIndex = 0x10000;

/// One fixed pseudo-random pattern (xorshift), twice over so any window of it is contiguous.
const std::vector<std::uint8_t>& pattern() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> out(2 * kPatternSize);
    std::uint32_t state = 0x9E3779B9u;
    for (std::size_t i = 0; i < kPatternSize; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      out[i] = out[i + kPatternSize] = static_cast<std::uint8_t>(state >> 24);
    }
    return out;
  }();
  return bytes;
}

std::size_t pattern_start(pff::Nid nid) noexcept { return (std::size_t{nid} * 7919u) % kPatternSize; }

/// Streams blocks into the output and keeps their block B-tree entries.
class BlockStream {
 public:
  BlockStream(ArchiveOutput& out, const pff::PageLayout& layout, std::uint8_t crypt_byte, BidAllocator& bids,
              SyntheticArchiveCounts& counts)
      : out_(out), layout_(layout), crypt_byte_(crypt_byte), bids_(bids), counts_(counts) {}

  pff::Bid write(std::span<const std::uint8_t> data, bool internal) {
    const pff::Bid bid = internal ? bids_.next_internal() : bids_.next_data();
    out_.pad_to(layout_.block_alignment);
    const std::uint64_t ib = out_.position();
    const std::uint16_t cb = append_block(out_.tail(), data, bid, ib, crypt_byte_, layout_);
    out_.commit();
    entries_.push_back(pff::BbtEntry{bid, ib, cb, 1});
    ++(internal ? counts_.internal_blocks : counts_.data_blocks);
    return bid;
  }

  /// Node data from the pattern window `data`, split into blocks of `block_size`.
  pff::Bid write_data(std::span<const std::uint8_t> data, std::size_t block_size, std::size_t fanout) {
    if (data.size() <= block_size) return write(data, false);
    std::vector<pff::Bid> xblocks;
    std::vector<pff::Bid> children;
    std::uint32_t xtotal = 0;
    const auto close_xblock = [&] {
      xblocks.push_back(write(make_data_tree_block(1, children, xtotal), true));
      children.clear();
      xtotal = 0;
    };
    for (std::size_t first = 0; first < data.size(); first += block_size) {
      const auto piece = data.subspan(first, std::min(block_size, data.size() - first));
      children.push_back(write(piece, false));
      xtotal += static_cast<std::uint32_t>(piece.size());
      if (children.size() == fanout) close_xblock();
    }
    if (!children.empty()) close_xblock();
    if (xblocks.size() == 1) return xblocks.front();
    if (xblocks.size() > fanout) throw std::length_error("pst_writer: synthetic item too large for two levels");
    return write(make_data_tree_block(2, xblocks, static_cast<std::uint32_t>(data.size())), true);
  }

  std::vector<pff::BbtEntry>& entries() noexcept { return entries_; }

 private:
  ArchiveOutput& out_;
  const pff::PageLayout& layout_;
  std::uint8_t crypt_byte_;
  BidAllocator& bids_;
  SyntheticArchiveCounts& counts_;
  std::vector<pff::BbtEntry> entries_;
};

/// A small opaque node body naming the node, so that each one differs.
Bytes small_body(pff::Nid nid) {
  Bytes body(64, 0);
  put_le(std::span<std::uint8_t>(body), 0, nid);
  std::copy_n(pattern().begin() + static_cast<std::ptrdiff_t>(pattern_start(nid)), 60, body.begin() + 4);
  return body;
}

namespace tag = messaging::tag;
using messaging::detail::PcImage;
using messaging::detail::TcImage;

constexpr std::uint32_t kTopFolderIndex = kFirstFolderIndex - 1;
constexpr std::size_t kTextChars = std::size_t{1} << 16;
constexpr pff::Nid kBodySubnode = make_nid(0x1F, 1);
constexpr pff::Nid kAttachmentNid = make_nid(messaging::kAttachmentNidType, 1);
constexpr std::uint64_t kFirstTime = 0x01D5'0000'0000'0000;  // 2019
constexpr std::uint64_t kMinute = 600'000'000;               // in 100-ns ticks

/// Plain text of words, as UTF-16LE, twice over so that any window of it is contiguous.
const Bytes& body_text() {
  static const Bytes bytes = [] {
    static constexpr std::array<std::string_view, 16> kWords = {
        "archive",  "meeting", "budget",   "report",  "quarter", "project", "review", "draft",
        "schedule", "invoice", "customer", "release", "summary", "agenda",  "notes",  "update"};
    std::string text;
    text.reserve(kTextChars + 16);
    std::uint32_t state = 0x2545F491u;
    std::size_t line = 0;
    while (text.size() < kTextChars) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      text += kWords[state % kWords.size()];
      text += ++line % 12 == 0 ? "\r\n" : " ";
    }
    text.resize(kTextChars);
    Bytes units = ltp::utf16le(text);
    Bytes twice = units;
    twice.insert(twice.end(), units.begin(), units.end());
    return twice;
  }();
  return bytes;
}

Bytes utf16(std::string_view text) { return ltp::utf16le(text); }

Bytes int32_cell(std::int32_t value) {
  Bytes cell;
  append_le(cell, static_cast<std::uint32_t>(value));
  return cell;
}

Bytes filetime(std::uint64_t value) {
  Bytes bytes;
  append_le(bytes, value);
  return bytes;
}

ltp::TcLayout recipient_layout() {
  return ltp::TcLayout::automatic({{tag::PR_RECIPIENT_TYPE, pff::ptype::kInteger32},
                                   {tag::PR_DISPLAY_NAME, pff::ptype::kString},
                                   {tag::PR_ADDRTYPE, pff::ptype::kString},
                                   {tag::PR_EMAIL_ADDRESS, pff::ptype::kString},
                                   {tag::PR_SMTP_ADDRESS, pff::ptype::kString},
                                   {ltp::kRowIdColumn, pff::ptype::kInteger32}});
}

ltp::TcLayout attachment_layout() {
  return ltp::TcLayout::automatic({{tag::PR_ATTACH_SIZE, pff::ptype::kInteger32},
                                   {tag::PR_ATTACH_METHOD, pff::ptype::kInteger32},
                                   {ltp::kRowIdColumn, pff::ptype::kInteger32}});
}

std::string person(std::string_view role, std::uint32_t n) { return std::string(role) + " " + std::to_string(n); }
std::string mailbox(std::string_view role, std::uint32_t n) {
  return std::string(role) + std::to_string(n) + "@example.com";
}

/// Writes the store, the name map, the root and top folders, the folders with their contents
/// tables, then every item; node entries go to `nodes`.
void write_messages(BlockStream& blocks, const SyntheticArchiveOptions& options, std::size_t block_size,
                    std::size_t fanout, std::vector<pff::NbtEntry>& nodes, SyntheticArchiveCounts& counts) {
  const auto add_node = [&](pff::Nid nid, const Bytes& heap, pff::Bid bid_sub, pff::Nid parent) {
    nodes.push_back(pff::NbtEntry{nid, blocks.write(heap, false), bid_sub, parent});
  };
  const pff::Nid top = synthetic_top_folder_nid();

  PcImage store;
  store.text(tag::PR_DISPLAY_NAME, "Synthetic archive")
      .heap(tag::PR_IPM_SUBTREE_ENTRYID, pff::ptype::kBinary, messaging::folder_entry_id(top));
  add_node(well_known_nid::kMessageStore, store.build(), 0, 0);

  ltp::NameToIdMapWriter map = messaging::standard_name_map();
  PcImage names;
  names.int32(0x0001, 251)
      .heap(0x0002, pff::ptype::kBinary, map.streams().guids)
      .heap(0x0003, pff::ptype::kBinary, map.streams().entries)
      .heap(0x0004, pff::ptype::kBinary, map.streams().strings);
  add_node(well_known_nid::kNameToIdMap, names.build(), 0, 0);

  const Bytes contents_table = TcImage(ltp::TcLayout::automatic({{tag::PR_SUBJECT, pff::ptype::kString},
                                                                 {ltp::kRowIdColumn, pff::ptype::kInteger32}}))
                                   .build();
  const auto add_folder = [&](pff::Nid nid, pff::Nid parent, std::optional<std::string> name, std::int32_t count,
                              bool subfolders) {
    PcImage folder;
    if (name) folder.text(tag::PR_DISPLAY_NAME, *name).text(tag::PR_CONTAINER_CLASS, "IPF.Note");
    folder.int32(tag::PR_CONTENT_COUNT, count)
        .int32(tag::PR_CONTENT_UNREAD_COUNT, 0)
        .boolean(tag::PR_SUBFOLDERS, subfolders);
    add_node(nid, folder.build(), 0, parent);
    add_node((nid & ~pff::Nid{0x1F}) | pff::node_type::kContentsTable, contents_table, 0, nid);
    ++counts.folders;
    ++counts.contents_tables;
  };
  add_folder(well_known_nid::kRootFolder, well_known_nid::kRootFolder, std::nullopt, 0, true);
  const std::uint32_t folder_count = options.folder_count;
  add_folder(top, well_known_nid::kRootFolder, "Top of Personal Folders",
             folder_count == 0 ? static_cast<std::int32_t>(options.item_count) : 0, folder_count > 0);
  for (std::uint32_t f = 0; f < folder_count; ++f) {
    const std::uint32_t items = options.item_count / folder_count + (f < options.item_count % folder_count ? 1 : 0);
    add_folder(synthetic_folder_nid(f), top, person("Folder", f), static_cast<std::int32_t>(items), false);
  }

  const ltp::TcLayout recipients = recipient_layout();
  const ltp::TcLayout attachment_table = attachment_layout();
  const Bytes message_class = utf16("IPM.Note");
  const std::size_t body_size = options.body_size & ~std::size_t{1};
  const Bytes& text = body_text();
  const std::uint32_t recipient_count = std::min<std::uint32_t>(options.recipients_per_item, 8);
  Bytes long_body;
  if (body_size > kTextChars * 2) {
    while (long_body.size() < body_size) long_body.insert(long_body.end(), text.begin(), text.begin() + kTextChars * 2);
    long_body.resize(body_size);
  }

  for (std::uint32_t i = 0; i < options.item_count; ++i) {
    const pff::Nid nid = synthetic_item_nid(i);
    const pff::Nid parent = folder_count == 0 ? top : synthetic_folder_nid(i % folder_count);
    const std::uint32_t sender = i % 97;

    const std::size_t start = 2 * (pattern_start(nid) % kTextChars);
    const std::span<const std::uint8_t> body = long_body.empty()
                                                   ? std::span<const std::uint8_t>(text.data() + start, body_size)
                                                   : std::span<const std::uint8_t>(long_body);
    std::vector<SubnodeEntry> subnodes;
    subnodes.push_back({kBodySubnode, blocks.write_data(body, block_size, fanout), 0});

    TcImage table(recipients);
    std::string display_to;
    for (std::uint32_t r = 0; r < recipient_count; ++r) {
      const std::uint32_t who = (i * 7 + r * 13) % 211;
      const std::string name = person("Recipient", who);
      const Bytes address = utf16(mailbox("recipient", who));
      table.add_row(r, {int32_cell(r == 0 ? 1 : 2), utf16(name), utf16("SMTP"), address, address});
      if (r == 0) display_to = name;
    }
    subnodes.push_back({messaging::kRecipientTableNid, blocks.write(table.build(), false), 0});

    const bool attached = options.attachment_every != 0 && i % options.attachment_every == 0;
    if (attached) {
      const std::span<const std::uint8_t> data(text.data() + start, 256);
      PcImage attachment;
      attachment.int32(tag::PR_ATTACH_METHOD, messaging::attach_method::kByValue)
          .int32(tag::PR_ATTACH_SIZE, static_cast<std::int32_t>(data.size()))
          .text(tag::PR_ATTACH_LONG_FILENAME, "notes-" + std::to_string(i) + ".txt")
          .text(tag::PR_ATTACH_FILENAME, "NOTES.TXT")
          .text(tag::PR_ATTACH_MIME_TAG, "text/plain")
          .heap(tag::PR_ATTACH_DATA, pff::ptype::kBinary, Bytes(data.begin(), data.end()));
      subnodes.push_back({kAttachmentNid, blocks.write(attachment.build(), false), 0});
      TcImage rows(attachment_table);
      rows.add_row(kAttachmentNid, {int32_cell(static_cast<std::int32_t>(data.size())),
                                    int32_cell(messaging::attach_method::kByValue)});
      subnodes.push_back({messaging::kAttachmentTableNid, blocks.write(rows.build(), false), 0});
      ++counts.attachments;
    }
    std::sort(subnodes.begin(), subnodes.end(),
              [](const SubnodeEntry& a, const SubnodeEntry& b) { return a.nid < b.nid; });
    const pff::Bid bid_sub = blocks.write(make_slblock(subnodes), true);

    const std::uint64_t sent = kFirstTime + std::uint64_t{i} * kMinute;
    PcImage message;
    message.heap(tag::PR_MESSAGE_CLASS, pff::ptype::kString, message_class)
        .text(tag::PR_SUBJECT, synthetic_item_subject(i))
        .text(tag::PR_SENDER_NAME, person("Sender", sender))
        .text(tag::PR_SENDER_ADDRTYPE, "SMTP")
        .text(tag::PR_SENDER_EMAIL_ADDRESS, mailbox("sender", sender))
        .text(tag::PR_SENDER_SMTP_ADDRESS, mailbox("sender", sender))
        .text(tag::PR_SENT_REPRESENTING_NAME, person("Sender", sender))
        .text(tag::PR_DISPLAY_TO, display_to)
        .heap(tag::PR_CLIENT_SUBMIT_TIME, pff::ptype::kTime, filetime(sent))
        .heap(tag::PR_MESSAGE_DELIVERY_TIME, pff::ptype::kTime, filetime(sent + kMinute / 2))
        .text(tag::PR_INTERNET_MESSAGE_ID, "<" + std::to_string(i) + "@synthetic.example>")
        .int32(tag::PR_MESSAGE_FLAGS, attached ? 0x11 : 0x01)
        .int32(tag::PR_MESSAGE_SIZE, static_cast<std::int32_t>(body.size()))
        .int32(tag::PR_INTERNET_CPID, 65001)
        .subnode(tag::PR_BODY, pff::ptype::kString, kBodySubnode);
    add_node(nid, message.build(), bid_sub, parent);
    ++counts.items;
    counts.item_data_bytes += body.size();
  }
}

}  // namespace

pff::Nid synthetic_item_nid(std::uint32_t index) noexcept {
  return make_nid(pff::node_type::kNormalMessage, kFirstItemIndex + index);
}

pff::Nid synthetic_folder_nid(std::uint32_t index) noexcept {
  return make_nid(pff::node_type::kNormalFolder, kFirstFolderIndex + index);
}

pff::Nid synthetic_top_folder_nid() noexcept { return make_nid(pff::node_type::kNormalFolder, kTopFolderIndex); }

std::string synthetic_item_subject(std::uint32_t index) {
  static constexpr std::array<std::string_view, 8> kTopics = {"Budget review", "Weekly update", "Project plan",
                                                              "Invoice",       "Meeting notes", "Release",
                                                              "Customer call", "Travel"};
  return std::string(kTopics[index % kTopics.size()]) + " #" + std::to_string(index);
}

Bytes synthetic_item_data(pff::Nid nid, std::size_t size) {
  Bytes out;
  out.reserve(size);
  std::size_t start = pattern_start(nid);
  while (out.size() < size) {
    const std::size_t run = std::min(size - out.size(), kPatternSize);
    out.insert(out.end(), pattern().begin() + static_cast<std::ptrdiff_t>(start),
               pattern().begin() + static_cast<std::ptrdiff_t>(start + run));
    start = 0;
  }
  return out;
}

std::expected<SyntheticArchiveCounts, std::string> write_synthetic_archive(const std::filesystem::path& path,
                                                                           const SyntheticArchiveOptions& options) {
  auto opened = ArchiveOutput::to_file(path);
  if (!opened) return std::unexpected(opened.error());
  ArchiveOutput& out = *opened;
  const pff::PageLayout& layout = pff::layout_for(options.format);
  const BlockLimits limits = block_limits(layout);
  const std::size_t block_size =
      options.item_block_size == 0 ? limits.max_data : std::min(options.item_block_size, limits.max_data);

  SyntheticArchiveCounts counts;
  BidAllocator bids;
  BlockStream blocks(out, layout, options.crypt_byte, bids, counts);
  std::vector<pff::NbtEntry> nodes;
  nodes.reserve(std::size_t{options.item_count} + 2 * std::size_t{options.folder_count} + 3);
  out.tail().resize(static_cast<std::size_t>(round_up(pff::header::kSize, layout.page_size)), 0);

  if (options.messages) {
    write_messages(blocks, options, block_size, limits.xblock_entries, nodes, counts);
  } else {
    const auto add_small_node = [&](pff::Nid nid, pff::Nid parent) {
      nodes.push_back(pff::NbtEntry{nid, blocks.write(small_body(nid), false), 0, parent});
    };
    add_small_node(well_known_nid::kMessageStore, 0);
    add_small_node(well_known_nid::kNameToIdMap, 0);
    add_small_node(well_known_nid::kRootFolder, well_known_nid::kRootFolder);
    ++counts.folders;
    for (std::uint32_t i = 0; i < options.folder_count; ++i) {
      const pff::Nid folder = synthetic_folder_nid(i);
      add_small_node(folder, well_known_nid::kRootFolder);
      add_small_node((folder & ~pff::Nid{0x1F}) | pff::node_type::kContentsTable, folder);
      ++counts.folders;
      ++counts.contents_tables;
    }

    const std::vector<std::uint8_t>& bytes = pattern();
    for (std::uint32_t i = 0; i < options.item_count; ++i) {
      const pff::Nid nid = synthetic_item_nid(i);
      const pff::Nid parent =
          options.folder_count == 0 ? well_known_nid::kRootFolder : synthetic_folder_nid(i % options.folder_count);
      pff::Bid data = 0;
      if (options.item_data_size <= kPatternSize) {
        const std::span<const std::uint8_t> window(bytes.data() + pattern_start(nid), options.item_data_size);
        data = blocks.write_data(window, block_size, limits.xblock_entries);
      } else {
        const Bytes whole = synthetic_item_data(nid, options.item_data_size);
        data = blocks.write_data(whole, block_size, limits.xblock_entries);
      }
      nodes.push_back(pff::NbtEntry{nid, data, 0, parent});
      ++counts.items;
      counts.item_data_bytes += options.item_data_size;
    }
  }

  // Blocks were written in id order and node ids ascend within each group; sort to be sure.
  std::vector<pff::BbtEntry>& block_entries = blocks.entries();
  std::sort(block_entries.begin(), block_entries.end(),
            [](const pff::BbtEntry& a, const pff::BbtEntry& b) { return a.bid < b.bid; });
  std::sort(nodes.begin(), nodes.end(), [](const pff::NbtEntry& a, const pff::NbtEntry& b) { return a.nid < b.nid; });

  std::vector<std::uint64_t> keys;
  keys.reserve(block_entries.size());
  Bytes leaf_bytes;
  leaf_bytes.reserve(block_entries.size() * kBlockLeafEntrySize);
  for (const pff::BbtEntry& entry : block_entries) {
    keys.push_back(entry.bid);
    append_block_leaf_entry(leaf_bytes, entry);
  }
  const TreeLayout block_tree =
      write_btree(out, layout, pff::page::kBlockBtree, kBlockLeafEntrySize, keys, leaf_bytes, {}, bids);
  keys.clear();
  leaf_bytes.clear();
  for (const pff::NbtEntry& node : nodes) {
    keys.push_back(node.nid);
    append_node_leaf_entry(leaf_bytes, node);
  }
  const TreeLayout node_tree =
      write_btree(out, layout, pff::page::kNodeBtree, kNodeLeafEntrySize, keys, leaf_bytes, {}, bids);

  counts.nodes = nodes.size();
  counts.file_size = out.position();
  const HeaderFacts facts{counts.file_size,  node_tree.root,   block_tree.root,
                          bids.peek_block(), bids.peek_page(), options.crypt_byte};
  out.write_at(0, make_header(options.format, {}, facts));
  if (auto finished = out.finish(); !finished) return std::unexpected(finished.error());
  return counts;
}

}  // namespace pst_writer
