// header.cpp - judging the first bytes of a file and opening a PstFile.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <system_error>

#include "block_index.hpp"
#include "header.hpp"
#include "pff/byte_cursor.hpp"
#include "pff/checksum.hpp"
#include "pff/pst_file.hpp"
#include "pst_file_handle.hpp"

namespace pff {
namespace {

// Opening runs in stages: the file is opened and measured, its first bytes are read, the magic and
// version decide the format, and only then are the remaining fields taken out and judged. A
// failure in the early stages ends the open with a PstOpenError, while a bad signature, checksum,
// sentinel or length only goes into the problem log and the file still opens. The read methods at
// the end serve block reads through the handle's window, after passing one shared request counter.
constexpr std::uint16_t kClientSignatureIgnoredBit = 0x0200;

/// The header fields the reader uses, in file order.
struct HeaderFields {
  std::uint32_t crc_partial = 0;
  std::uint16_t client = 0;
  std::uint64_t file_eof = 0;
  BlockRef node_root;
  BlockRef block_root;
  std::uint8_t amap_valid = 0;
  std::uint8_t sentinel = 0;
  std::uint8_t crypt_method = 0;
  std::uint32_t crc_full = 0;
};

/// Reads the fields of a header of `header::kSize` bytes; nullopt when it is shorter.
std::optional<HeaderFields> read_fields(std::span<const std::uint8_t> h) {
  HeaderFields f;
  ByteCursor c(h, header::kCrcPartial);
  // Targets must come in ascending file order: the distance is unsigned, so a target behind the
  // cursor would wrap round to a huge skip.
  const auto to = [&c](std::size_t offset) { c.skip(offset - c.position()); };
  f.crc_partial = c.u32();
  f.client = c.u16();
  to(header::kFileEof);
  f.file_eof = c.u64();
  to(header::kNodeBtreeRoot);
  // Braced initialisers are evaluated left to right, so the two reads happen in file order; the
  // arguments of a plain function call would not promise that.
  f.node_root = {c.u64(), c.u64()};
  f.block_root = {c.u64(), c.u64()};
  f.amap_valid = c.u8();
  to(header::kSentinel);
  f.sentinel = c.u8();
  f.crypt_method = c.u8();
  to(header::kCrcFull);
  f.crc_full = c.u32();
  if (!c.ok()) return std::nullopt;
  return f;
}

/// The six header checks; each adds at most one problem.
void check_header(std::span<const std::uint8_t> h, const HeaderFields& f, std::uint64_t file_size, ProblemLog& log) {
  // Clearing the bit makes both spellings compare equal: 'SO' is 0x4F53, which becomes 0x4D53,
  // 'SM'.
  if (static_cast<std::uint16_t>(f.client & ~kClientSignatureIgnoredBit) != header::kClientPst) {
    log.record(
        fmt::format("header client signature is 0x{:04X}, expected 'SM' or 'SO' \u2014 file may be damaged", f.client));
  }
  if (f.sentinel != header::kSentinelValue) {
    log.record(fmt::format("header sentinel is 0x{:02X}, expected 0x80 \u2014 header may be damaged", f.sentinel));
  }
  struct Sum {
    const char* name;
    std::uint32_t stored;
    std::size_t length;
  };
  // Both sums start at kCrcStart and differ only in length. subspan does not check its range, so
  // the caller must pass a whole header.
  for (const Sum& sum :
       {Sum{"partial", f.crc_partial, header::kCrcPartialLength}, Sum{"full", f.crc_full, header::kCrcFullLength}}) {
    const std::uint32_t computed = pst_checksum(h.subspan(header::kCrcStart, sum.length));
    if (sum.stored != computed) {
      log.record(
          fmt::format("header {} checksum is 0x{:08X} but the bytes give 0x{:08X}", sum.name, sum.stored, computed));
    }
  }
  // Only a file shorter than the header claims is a problem; extra bytes at the end are accepted.
  if (f.file_eof > file_size) {
    log.record(fmt::format("file is truncated: header says {} bytes, {} present", f.file_eof, file_size));
  }
  if (f.amap_valid == 0) {
    log.record("allocation map is marked invalid \u2014 the file was not closed cleanly");
  }
}

CryptMethod crypt_method_from(std::uint8_t raw) {
  switch (raw) {
    case 0:
      return CryptMethod::None;
    case 1:
      return CryptMethod::Permute;
    case 2:
      return CryptMethod::Cyclic;
    default:
      return CryptMethod::Unknown;
  }
}

}  // namespace

// A prefix of the file is enough. Fewer than four bytes or a wrong magic gives NotPst, while a
// right magic cut off before the version gives TooShort. ANSI versions succeed here, and it is the
// caller that turns them away.
std::expected<detail::HeaderFacts, PstOpenError> detail::read_header(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4 || !std::equal(bytes.begin(), bytes.begin() + 4, std::begin(header::kMagicBytes))) {
    return std::unexpected(PstOpenError{PstOpenError::NotPst{}});
  }
  ByteCursor fields(bytes, header::kMagicClient);
  const std::uint16_t client = fields.u16();
  const std::uint16_t version = fields.u16();
  if (!fields.ok()) return std::unexpected(PstOpenError{PstOpenError::TooShort{bytes.size()}});
  HeaderFacts facts;
  facts.version = version;
  facts.ost = client == header::kClientOst;
  switch (facts.version) {
    case header::kVersionAnsiLow:
    case header::kVersionAnsiHigh:
      facts.format = PstFormat::Ansi;
      break;
    case header::kVersionUnicode:
      facts.format = PstFormat::Unicode;
      break;
    case header::kVersionUnicode4kLow:
    case header::kVersionUnicode4kHigh:
      facts.format = PstFormat::Unicode4k;
      break;
    default:
      return std::unexpected(PstOpenError{PstOpenError::UnknownVersion{facts.version}});
  }
  return facts;
}

std::expected<PstFile, PstOpenError> PstFile::open(const std::filesystem::path& path) {
  auto opened = detail::FileHandle::open_read_only(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  auto file_size = opened->size();
  if (!file_size) return std::unexpected(PstOpenError{PstOpenError::Io{file_size.error()}});

  std::array<std::uint8_t, header::kSize> buffer{};
  auto got = opened->read_some_at(0, buffer);
  if (!got) return std::unexpected(PstOpenError{PstOpenError::Io{got.error()}});
  // Only the bytes really read are judged; the rest of the buffer is zeros that a short file never
  // contained.
  const std::span<const std::uint8_t> h(buffer.data(), *got);

  auto facts = detail::read_header(h);
  if (!facts) return std::unexpected(facts.error());
  // Tested before the length, so a short ANSI file is reported as ANSI and not as too short.
  if (facts->format == PstFormat::Ansi) return std::unexpected(PstOpenError{PstOpenError::Ansi{facts->version}});
  const auto fields = h.size() < header::kSize ? std::nullopt : read_fields(h);
  if (!fields) return std::unexpected(PstOpenError{PstOpenError::TooShort{*file_size}});

  PstFile file;
  // The descriptor moves into shared ownership, which leaves *opened holding -1, so its destructor
  // closes nothing.
  file.handle_ = std::make_unique<Handle>(Handle{std::make_shared<const detail::FileHandle>(std::move(*opened)), {}});
  file.format_ = facts->format;
  file.version_ = facts->version;
  file.ost_ = facts->ost;
  file.layout_ = &layout_for(facts->format);
  file.file_size_ = *file_size;
  check_header(h, *fields, *file_size, file.problems_);
  file.header_file_eof_ = fields->file_eof;
  // Kept beside the enum because every value above 2 becomes Unknown there and could not be told
  // apart afterwards.
  file.raw_crypt_byte_ = fields->crypt_method;
  file.crypt_method_ = crypt_method_from(file.raw_crypt_byte_);
  file.node_root_ = fields->node_root;
  file.block_root_ = fields->block_root;
  return file;
}

// Defaulted here, where Handle is a complete type, because the unique_ptr must be able to destroy
// it.
PstFile::PstFile(PstFile&&) noexcept = default;
PstFile& PstFile::operator=(PstFile&&) noexcept = default;
PstFile::~PstFile() = default;

// Without a value there is no limit. With 2 set, two requests pass and the third fails with EIO,
// as do all later ones, since the counter stays at 0.
ReadResult<void> PstFile::count_read_request() {
  if (reads_before_failure_) {
    if (*reads_before_failure_ == 0) return std::unexpected(ReadError::io(std::generic_category().message(EIO)));
    --*reads_before_failure_;
  }
  return {};
}

// Every failure below is the system's: the caller checked that the bytes lie inside the file as
// it was at open, so even a short read means the file changed or the disk failed.
ReadResult<void> PstFile::read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out) {
  if (auto allowed = count_read_request(); !allowed) return allowed;
  Handle& h = *handle_;
  // A large read would only push the window's bytes out; it goes to the file directly.
  if (out.size() >= detail::ReadWindow::kSize / 2 && !h.window.holds(offset, out.size())) {
    // Half a window is 32 KiB: a read of 32768 bytes comes here unless a window already holds all
    // of it, while one of 32767 goes through the window.
    if (auto read = h.file->read_exact_at(offset, out); !read) return std::unexpected(ReadError::io(read.error()));
    return {};
  }
  auto bytes = h.window.view(*h.file, offset, out.size(), file_size_);
  if (!bytes) return std::unexpected(ReadError::io(bytes.error()));
  std::copy(bytes->begin(), bytes->end(), out.begin());
  return {};
}

// The span points into the window's own buffer, so the next read through this PstFile may
// overwrite it. Large sizes take this path too, since a view needs memory that outlives the call;
// the window grows to fit them.
ReadResult<std::span<const std::uint8_t>> PstFile::read_view_at(std::uint64_t offset, std::size_t size) {
  if (auto allowed = count_read_request(); !allowed) return std::unexpected(std::move(allowed.error()));
  auto bytes = handle_->window.view(*handle_->file, offset, size, file_size_);
  if (!bytes) return std::unexpected(ReadError::io(bytes.error()));
  return *bytes;
}

}  // namespace pff
