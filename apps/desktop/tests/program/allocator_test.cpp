// allocator_test.cpp - the built program and the tests allocate through mimalloc, not through the
// C library: a link that dropped it would still build and pass everything else, only slower.
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "python_checker.hpp"

namespace {

#if defined(QUILLMERE_ALLOCATOR_MIMALLOC)
constexpr bool kMimalloc = true;
#else
constexpr bool kMimalloc = false;  // a sanitizer build: the sanitizers' allocator, on purpose
#endif

TEST(Allocator, MallocAndNewHandOutMimallocBlocks) {
  if (!kMimalloc) GTEST_SKIP() << "the sanitizers bring their own allocator";
  // Looked up rather than linked, so that this test compiles whatever the build links.
  using InHeap = bool (*)(const void*);
  const auto in_heap = reinterpret_cast<InHeap>(::dlsym(RTLD_DEFAULT, "mi_is_in_heap_region"));
  ASSERT_NE(in_heap, nullptr) << "mimalloc is not loaded";
  const std::unique_ptr<void, decltype(&std::free)> block(std::malloc(100), &std::free);
  const auto object = std::make_unique<std::string>(200, 'x');
  EXPECT_TRUE(in_heap(block.get()));
  EXPECT_TRUE(in_heap(object.get()));
  EXPECT_TRUE(in_heap(object->data()));
}

TEST(Allocator, TheProgramLoadsMimallocBeforeTheCLibraries) {
  if (!kMimalloc) GTEST_SKIP() << "the sanitizers bring their own allocator";
  // The loader looks a symbol up in load order, so malloc and operator new are mimalloc's only
  // if it comes before the C and C++ libraries.
  const auto listed = archive::testing::run_program({"/usr/bin/ldd", QUILLMERE_PROGRAM});
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  const auto position = [&](const std::string& name) { return listed.output.find("\t" + name + " "); };
  const auto mimalloc = position("libmimalloc.so.2");
  ASSERT_NE(mimalloc, std::string::npos) << listed.output;
  EXPECT_LT(mimalloc, position("libc.so.6")) << listed.output;
  EXPECT_LT(mimalloc, position("libstdc++.so.6")) << listed.output;
}

}  // namespace
