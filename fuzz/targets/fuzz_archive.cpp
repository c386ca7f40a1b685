// fuzz_archive.cpp - fuzz input: a whole PST file. Opened, every item read, every attachment
// streamed and every item written as EML (see exercise_archive.hpp).
#include <cstddef>
#include <cstdint>
#include <span>

#include "exercise_archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quillmere_fuzz::exercise_archive_bytes(std::span<const std::uint8_t>(data, size));
  return 0;
}
