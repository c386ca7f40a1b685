// base64_lines.cpp - the streaming base64 line writer.
#include "mime/base64_lines.hpp"

#include <algorithm>
#include <cstring>

#include "mime/base64.hpp"

namespace archive {

// Cuts a byte stream into base64 lines, holding back an incomplete line between calls and
// gathering complete ones in a batch for the sink. This step does not check for room in the batch,
// so its callers must.
void Base64LineWriter::encode_line(std::span<const std::uint8_t> line) noexcept {
  char* out = batch_.data() + batch_size_;
  base64::encode_to(line, out);
  const std::size_t characters = base64::encoded_size(line.size());
  out[characters] = '\r';
  out[characters + 1] = '\n';
  batch_size_ += characters + 2;
}

std::expected<void, WriteError> Base64LineWriter::write_batch() {
  const std::size_t size = batch_size_;
  // Reset before the write, so a batch whose write fails is not sent again by a later call.
  batch_size_ = 0;
  if (size == 0) return {};
  return out_.write_all(std::span(reinterpret_cast<const std::uint8_t*>(batch_.data()), size));
}

std::expected<void, WriteError> Base64LineWriter::feed(std::span<const std::uint8_t> bytes) {
  if (pending_size_ > 0) {
    const std::size_t taken = std::min(kBase64LineBytes - pending_size_, bytes.size());
    if (taken > 0) std::memcpy(pending_.data() + pending_size_, bytes.data(), taken);
    pending_size_ += taken;
    bytes = bytes.subspan(taken);
    if (pending_size_ < kBase64LineBytes) return {};
    // No room check is needed: every earlier call that added lines also emptied the batch.
    encode_line(pending_);
    pending_size_ = 0;
  }
  while (bytes.size() >= kBase64LineBytes) {
    if (batch_size_ + kLineChars > batch_.size()) {
      if (auto written = write_batch(); !written) return written;
    }
    encode_line(bytes.first(kBase64LineBytes));
    bytes = bytes.subspan(kBase64LineBytes);
  }
  if (auto written = write_batch(); !written) return written;
  // Pending is empty by now, so the rest, at most 56 bytes, goes to its start.
  if (!bytes.empty()) std::memcpy(pending_.data(), bytes.data(), bytes.size());
  pending_size_ = bytes.size();
  return {};
}

std::expected<void, WriteError> Base64LineWriter::finish() {
  if (pending_size_ == 0) return {};
  encode_line(std::span(pending_).first(pending_size_));
  pending_size_ = 0;
  return write_batch();
}

}  // namespace archive
