// held_bytes.cpp - the large parts of an item and of its embedded messages, added up without
// recursion: a list of the messages still to count stands in for the call stack.
#include "export/held_bytes.hpp"

#include <variant>
#include <vector>

namespace archive {

namespace {

std::size_t own_bytes(const MessageRecord& message) {
  const BodyParts& bodies = message.bodies;
  std::size_t bytes = 0;
  if (bodies.body) bytes += bodies.body->size();
  if (bodies.html) bytes += bodies.html->bytes.size();
  if (bodies.rtf_compressed) bytes += bodies.rtf_compressed->size();
  if (message.transport_headers) bytes += message.transport_headers->size();
  return bytes;
}

std::size_t in_memory_bytes(const AttachmentData& data) {
  const auto* held = std::get_if<InMemory>(&data);
  return held != nullptr ? held->bytes.size() : 0;
}

}  // namespace

std::size_t held_bytes(const MessageRecord& item) {
  std::size_t bytes = 0;
  std::vector<const MessageRecord*> to_count{&item};
  while (!to_count.empty()) {
    const MessageRecord& message = *to_count.back();
    to_count.pop_back();
    bytes += own_bytes(message);
    for (const Attachment& attachment : message.attachments) {
      if (const auto* file = std::get_if<content::File>(&attachment.content)) bytes += in_memory_bytes(file->data);
      if (const auto* object = std::get_if<content::OleObject>(&attachment.content)) {
        bytes += in_memory_bytes(object->data);
      }
      if (const auto* embedded = std::get_if<content::EmbeddedMessage>(&attachment.content)) {
        to_count.push_back(&*embedded->message);
      }
    }
  }
  return bytes;
}

}  // namespace archive
