// archive_source.cpp - opening the archive model and the item operations over it.
#include "archive/source/archive_source.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>

#include "archive_source_access.hpp"
#include "model_errors.hpp"
#include "pff/byte_cursor.hpp"
#include "pff/named_property_map.hpp"
#include "pff/property_context.hpp"
#include "pff/property_tags.hpp"
#include "pff/pst_file.hpp"
#include "pff/table_context.hpp"
#include "read_message.hpp"
#include "resolve_named_ids.hpp"

namespace archive {

namespace tag = pff::tag;

namespace source_detail {

/// Where an item lies in the model's items.
struct ItemPosition {
  std::uint32_t nid;
  std::uint32_t position;
};

}  // namespace source_detail

using source_detail::ItemPosition;

struct ArchiveSource::Nodes {
  explicit Nodes(pff::PstFile file) : pst(std::move(file)) {}

  /// The item `nid`; where a damaged archive lists one nid twice, the later in item order.
  [[nodiscard]] const pff::NbtEntry* find_item(std::uint32_t nid) const {
    const auto after = std::upper_bound(item_index.begin(), item_index.end(), nid,
                                        [](std::uint32_t n, const ItemPosition& p) { return n < p.nid; });
    if (after == item_index.begin() || std::prev(after)->nid != nid) return nullptr;
    return &items[std::prev(after)->position];
  }

  std::optional<pff::NbtEntry> message_store;
  pff::PstFile pst;
  std::vector<pff::NbtEntry> items;
  std::vector<ItemPosition> item_index;  // sorted by nid, then position; 8 bytes an item
  std::unordered_map<std::uint32_t, pff::SubnodeRef> contents_tables;
};

namespace {

constexpr std::uint32_t kRootFolder = 0x122;
constexpr std::size_t kMaxPathSteps = 257;

ReadError not_in_archive(std::uint32_t nid) {
  return ReadError::not_present(fmt::format("item 0x{:X} is not in this archive", nid));
}

pff::PstOpenError open_failure(const pff::ReadError& error) {
  return pff::PstOpenError{pff::PstOpenError::Io{error.text}};
}

/// The folder's entry; fails only with an I/O error (damage makes the folder `unreadable`).
pff::ReadResult<FolderEntry> read_folder(pff::PstFile& pst, const pff::NbtEntry& node) {
  FolderEntry entry;
  entry.nid = node.nid;
  entry.parent_nid = node.nid_parent;
  auto pc = pff::PropertyContext::open_node(pst, node);
  if (!pc) {
    if (pc.error().is_io()) return std::unexpected(std::move(pc.error()));
    entry.unreadable = std::move(pc.error().text);
    return entry;
  }
  if (auto name = pc->get_string(tag::PR_DISPLAY_NAME, std::nullopt)) entry.display_name = std::move(name->text);
  if (auto cls = pc->get_string(tag::PR_CONTAINER_CLASS, std::nullopt); cls && !cls->text.empty()) {
    entry.container_class = std::move(cls->text);
  }
  entry.content_count = pc->get_int(tag::PR_CONTENT_COUNT);
  return entry;
}

/// Item order: by the parent folder's path (component by component, as bytes), then nid; items
/// whose parent is no folder sort as if in a folder named kItemsWithoutFolder. The paths are
/// compared once, to rank the folders; the items are then ordered by rank and nid alone.
/// Gives, for each item as it is given, its nid and its position in that order. Positions are
/// 32-bit: 2^32 items would take a node B-tree of 128 GiB.
std::vector<ItemPosition> folder_path_positions(const std::vector<pff::NbtEntry>& items,
                                                const std::map<std::uint32_t, FolderEntry>& folders) {
  const std::vector<std::string> without_folder{std::string(kItemsWithoutFolder)};
  struct Place {
    const std::vector<std::string>* path;
    std::uint32_t nid;
  };
  std::vector<Place> places;
  places.reserve(folders.size() + 1);
  for (const auto& [nid, entry] : folders) places.push_back({&entry.path, nid});
  places.push_back({&without_folder, 0});
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return *a.path < *b.path; });
  // Folders with equal paths share a rank, so their items interleave by nid.
  std::unordered_map<std::uint32_t, std::uint32_t> rank_of;
  rank_of.reserve(places.size());
  std::uint32_t rank = 0;
  std::uint32_t without_folder_rank = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (i > 0 && *places[i].path != *places[i - 1].path) ++rank;
    if (places[i].path == &without_folder) {
      without_folder_rank = rank;
    } else {
      rank_of.emplace(places[i].nid, rank);
    }
  }
  // Each item's rank first, in the place its position takes below: one array for both.
  std::vector<ItemPosition> placed;
  placed.reserve(items.size());
  bool by_nid = true;
  std::uint32_t last_parent = 0;
  std::uint32_t last_rank = without_folder_rank;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Items of one folder often follow each other in nid order; the last answer serves them.
    if (i == 0 || items[i].nid_parent != last_parent) {
      last_parent = items[i].nid_parent;
      const auto found = rank_of.find(last_parent);
      last_rank = found == rank_of.end() ? without_folder_rank : found->second;
    }
    placed.push_back({items[i].nid, last_rank});
    if (i > 0 && items[i].nid <= items[i - 1].nid) by_nid = false;
  }
  if (by_nid) {
    // A sound node B-tree lists its nodes by nid: counting the items of each rank in that
    // order places them without a sort.
    std::vector<std::uint32_t> next(std::size_t{rank} + 2, 0);
    for (const auto& item : placed) ++next[item.position + 1];
    for (std::size_t r = 1; r < next.size(); ++r) next[r] += next[r - 1];
    for (auto& item : placed) item.position = next[item.position]++;
  } else {
    std::vector<std::uint32_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return placed[a].position != placed[b].position ? placed[a].position < placed[b].position
                                                      : items[a].nid < items[b].nid;
    });
    for (std::size_t j = 0; j < order.size(); ++j) placed[order[j]].position = static_cast<std::uint32_t>(j);
  }
  return placed;
}

/// The items in their positions. Each is copied straight to its place, so the copies need not
/// wait for each other: moving them in place along the permutation's cycles made every step wait
/// for the cache miss of the one before, about a third of an open at 300,000 items. For that the
/// open holds the items twice for a moment, 32 bytes an item.
std::vector<pff::NbtEntry> in_positions(const std::vector<pff::NbtEntry>& items,
                                        const std::vector<ItemPosition>& positions) {
  std::vector<pff::NbtEntry> placed(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) placed[positions[i].position] = items[i];
  return placed;
}

}  // namespace

std::vector<std::string> folder_path(const std::map<std::uint32_t, FolderEntry>& folders, std::uint32_t nid) {
  std::vector<std::string> names;
  std::uint32_t current = nid;
  std::size_t steps = 0;
  while (current != kRootFolder) {
    const auto found = folders.find(current);
    if (found == folders.end()) {
      names.emplace_back("(folder outside the root)");
      break;
    }
    const FolderEntry& entry = found->second;
    names.push_back(entry.display_name.empty() ? fmt::format("(unnamed 0x{:X})", current) : entry.display_name);
    if (entry.parent_nid == current) break;
    ++steps;
    current = entry.parent_nid;
    if (steps == kMaxPathSteps) {
      names.emplace_back("(folder cycle)");
      break;
    }
  }
  std::reverse(names.begin(), names.end());
  return names;
}

ArchiveSource::ArchiveSource(pff::PstFile pst) : nodes_(std::make_unique<Nodes>(std::move(pst))) {}
ArchiveSource::ArchiveSource(ArchiveSource&&) noexcept = default;
ArchiveSource& ArchiveSource::operator=(ArchiveSource&&) noexcept = default;
ArchiveSource::~ArchiveSource() = default;

std::expected<ArchiveSource, PstOpenError> ArchiveSource::open(const std::filesystem::path& path) {
  auto pst = pff::PstFile::open(path);
  if (!pst) return std::unexpected(model_error(pst.error()));
  return open_archive_source(std::move(*pst), path);
}

pff::PstFile& source_file(ArchiveSource& source) noexcept { return source.nodes_->pst; }

std::expected<ArchiveSource, PstOpenError> open_archive_source(pff::PstFile file, std::filesystem::path path) {
  ArchiveSource source(std::move(file));
  source.path_ = std::move(path);
  ArchiveSource::Nodes& nodes = *source.nodes_;

  pff::NodeScan scan;
  if (auto scanned = nodes.pst.scan_nodes(scan); !scanned) {
    return std::unexpected(model_error(open_failure(scanned.error())));
  }
  nodes.message_store = scan.message_store;
  source.associated_count_ = scan.associated_count;
  for (const auto& [key, node] : scan.contents_tables) nodes.contents_tables[key] = {node.bid_data, node.bid_sub};

  auto names = pff::NamedPropertyMap::load(nodes.pst, scan.name_to_id_map);
  if (!names) return std::unexpected(model_error(open_failure(names.error())));
  source.named_ids_ = resolve_named_ids(*names);

  for (const auto& node : scan.folders) {
    auto folder = read_folder(nodes.pst, node);
    if (!folder) return std::unexpected(model_error(open_failure(folder.error())));
    source.folders_.insert_or_assign(node.nid, std::move(*folder));
  }
  std::vector<std::pair<std::uint32_t, std::vector<std::string>>> paths;
  paths.reserve(source.folders_.size());
  for (const auto& [nid, entry] : source.folders_) paths.emplace_back(nid, folder_path(source.folders_, nid));
  for (auto& [nid, folder_names] : paths) source.folders_[nid].path = std::move(folder_names);

  nodes.item_index = folder_path_positions(scan.items, source.folders_);
  nodes.items = in_positions(scan.items, nodes.item_index);
  scan.items = {};
  // In the node B-tree's order, which is by nid in a sound file: then no sort is needed.
  const auto by_nid = [](const auto& a, const auto& b) {
    return a.nid != b.nid ? a.nid < b.nid : a.position < b.position;
  };
  if (!std::is_sorted(nodes.item_index.begin(), nodes.item_index.end(), by_nid)) {
    std::sort(nodes.item_index.begin(), nodes.item_index.end(), by_nid);
  }
  return source;
}

std::optional<std::uint32_t> ArchiveSource::ipm_subtree_root() {
  if (!nodes_->message_store) return std::nullopt;
  auto pc = pff::PropertyContext::open_node(nodes_->pst, *nodes_->message_store);
  if (!pc) return std::nullopt;
  const auto entry_id = pc->get_bytes(tag::PR_IPM_SUBTREE_ENTRYID);
  if (!entry_id || entry_id->size() < 24) return std::nullopt;
  const auto nid = pff::read_le_unchecked<std::uint32_t>(*entry_id, entry_id->size() - 4);
  if (!folders_.contains(nid)) return std::nullopt;
  return nid;
}

std::unordered_map<std::uint32_t, std::uint64_t> ArchiveSource::item_counts() const {
  std::unordered_map<std::uint32_t, std::uint64_t> counts;
  for (const auto& item : nodes_->items) ++counts[item.nid_parent];
  return counts;
}

std::vector<std::uint32_t> ArchiveSource::item_ids() const {
  std::vector<std::uint32_t> ids;
  ids.reserve(nodes_->items.size());
  for (const auto& item : nodes_->items) ids.push_back(item.nid);
  return ids;
}

ReadResult<MessageRecord> ArchiveSource::read_item(std::uint32_t nid) { return read_item_from(nodes_->pst, nid); }

ReadResult<MessageRecord> ArchiveSource::read_item_from(pff::PstFile& file, std::uint32_t nid) const {
  const pff::NbtEntry* entry = nodes_->find_item(nid);
  if (entry == nullptr) return std::unexpected(not_in_archive(nid));
  auto path = item_folder_path(nid);
  auto record = model_result(read_message(file, named_ids_, entry->bid_data, entry->bid_sub, nid, 0));
  if (!record) return record;
  record->folder_path = std::move(path);
  return record;
}

std::optional<ReadResult<ContentsTable>> ArchiveSource::open_contents_table(std::uint32_t folder_nid) {
  const auto found = nodes_->contents_tables.find(folder_nid & ~std::uint32_t{0x1F});
  if (found == nodes_->contents_tables.end()) return std::nullopt;
  auto table = pff::TableContext::open(nodes_->pst, found->second.bid_data, found->second.bid_sub);
  if (!table) return std::unexpected(model_error(std::move(table.error())));
  return ContentsTable(std::move(*table));
}

std::vector<std::string> ArchiveSource::item_folder_path(std::uint32_t nid) const {
  const pff::NbtEntry* entry = nodes_->find_item(nid);
  if (entry == nullptr) return {};
  if (const FolderEntry* parent = folder(entry->nid_parent)) return parent->path;
  return {std::string(kItemsWithoutFolder)};
}

std::vector<std::uint32_t> ArchiveSource::folder_item_ids(std::uint32_t folder_nid) const {
  std::vector<std::uint32_t> ids;
  for (const auto& item : nodes_->items) {
    if (item.nid_parent == folder_nid) ids.push_back(item.nid);
  }
  return ids;
}

namespace {

/// The values an item's summary never reads: its bodies and transport headers keep their size only.
constexpr std::array<std::uint16_t, 4> kDeferred{tag::PR_BODY, tag::PR_HTML, tag::PR_RTF_COMPRESSED,
                                                 tag::PR_TRANSPORT_MESSAGE_HEADERS};
/// Most ids an item's summary may ask for, with the two code page ids its 8-bit texts need.
constexpr std::size_t kMaxWantedIds = 64;

}  // namespace

ReadResult<ItemProperties> ArchiveSource::open_item_properties(std::uint32_t nid) {
  const pff::NbtEntry* entry = nodes_->find_item(nid);
  if (entry == nullptr) return std::unexpected(not_in_archive(nid));
  auto properties = pff::PropertyContext::open(nodes_->pst, entry->bid_data, entry->bid_sub, kDeferred);
  if (!properties) return std::unexpected(model_error(std::move(properties.error())));
  return ItemProperties(std::move(*properties));
}

ReadResult<ItemProperties> ArchiveSource::open_item_properties(std::uint32_t nid,
                                                               std::span<const std::uint16_t> wanted) {
  if (wanted.size() > kMaxWantedIds - 2) return open_item_properties(nid);
  const pff::NbtEntry* entry = nodes_->find_item(nid);
  if (entry == nullptr) return std::unexpected(not_in_archive(nid));
  // `text` decodes 8-bit strings with the item's own code page, so its ids are always read.
  std::array<std::uint16_t, kMaxWantedIds> ids{};
  std::copy(wanted.begin(), wanted.end(), ids.begin());
  ids[wanted.size()] = pff::prop::kMessageCodepage;
  ids[wanted.size() + 1] = pff::prop::kInternetCpid;
  auto properties = pff::PropertyContext::open_only(nodes_->pst, entry->bid_data, entry->bid_sub,
                                                    std::span(ids).first(wanted.size() + 2), kDeferred);
  if (!properties) return std::unexpected(model_error(std::move(properties.error())));
  return ItemProperties(std::move(*properties));
}

std::optional<std::uint32_t> ArchiveSource::item_folder(std::uint32_t nid) const {
  const pff::NbtEntry* entry = nodes_->find_item(nid);
  if (entry == nullptr) return std::nullopt;
  return entry->nid_parent;
}

const FolderEntry* ArchiveSource::folder(std::uint32_t nid) const {
  const auto found = folders_.find(nid);
  return found == folders_.end() ? nullptr : &found->second;
}

bool ArchiveSource::has_message_store() const noexcept { return nodes_->message_store.has_value(); }

std::uint64_t ArchiveSource::problem_count() const noexcept { return nodes_->pst.problems().total(); }

void ArchiveSource::record_problems(const ReaderProblems& problems) {
  pff::ProblemLog& log = nodes_->pst.problems();
  for (const std::string& text : problems.texts) log.record(text);
  // The other reader kept as many texts as this log can still keep: the rest are counted
  // here too, past its own limit.
  for (std::uint64_t counted = problems.texts.size(); counted < problems.total; ++counted) log.record({});
}

SourceInfo ArchiveSource::info() const {
  const pff::PstFile& pst = nodes_->pst;
  SourceInfo info;
  info.path = path_;
  info.file_size = pst.file_size();
  info.recorded_end = pst.header_file_eof();
  info.format_label = std::string(pff::format_label(pst.format()));
  info.crypt = pst.crypt_method() == pff::CryptMethod::Unknown
                   ? fmt::format("Unknown({})", pst.raw_crypt_byte())
                   : std::string(pff::crypt_method_name(pst.crypt_method()));
  info.version = pst.version();
  info.is_ost = pst.is_ost();
  info.problems = pst.problems().texts();
  info.folder_count = folders_.size();
  info.item_count = nodes_->items.size();
  info.associated_count = associated_count_;
  return info;
}

std::expected<void, std::string> ArchiveSource::stream_attachment(const AttachmentData& data,
                                                                  const AttachmentSink& sink) {
  return stream_attachment_from(nodes_->pst, data, sink);
}

std::expected<void, std::string> ArchiveSource::stream_attachment_from(pff::PstFile& file, const AttachmentData& data,
                                                                       const AttachmentSink& sink) {
  if (const auto* memory = std::get_if<InMemory>(&data)) return sink(memory->bytes);
  // The sink's error comes back as it was given; the class of a read error is not needed here.
  std::optional<std::string> sink_error;
  auto streamed = file.for_each_data_block(std::get<NodeData>(data).bid_data,
                                           [&](std::span<const std::uint8_t> block) -> pff::BlockSinkResult {
                                             auto taken = sink(block);
                                             if (taken) return {};
                                             sink_error = std::move(taken.error());
                                             return std::unexpected(pff::ReadError::damage(*sink_error));
                                           });
  if (streamed) return {};
  return std::unexpected(sink_error ? std::move(*sink_error) : std::move(streamed.error().text));
}

}  // namespace archive
