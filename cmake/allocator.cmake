# quillmere_allocator: the allocator every program of ours runs with, linked into the desktop
# program, the tests and the benchmarks alike, so that what they measure is what a user runs.
# mimalloc takes the place of glibc's malloc and operator new for the whole process (its
# library comes before the C library, so its definitions are the ones found). An export makes
# over a hundred small allocations an item, and with mimalloc it takes about 6 % less processor
# time than with glibc's allocator. The sanitizers, of the sanitizer build and of the fuzz
# targets, bring an allocator of their own, which must stay the only one.
add_library(quillmere_allocator INTERFACE)
if(NOT QUILLMERE_SANITIZE AND NOT QUILLMERE_FUZZ)
  find_package(mimalloc 2.0 REQUIRED)
  # The compiler links with --as-needed, which keeps a library only when the objects before it
  # ask for one of its symbols. The wrapper keeps mimalloc however little a program's own code
  # allocates: it is here to replace the C library's allocator, not to supply a missing symbol.
  target_link_libraries(quillmere_allocator INTERFACE "-Wl,--push-state,--no-as-needed" mimalloc
                                                      "-Wl,--pop-state")
  # For the test that checks the programs really allocate through it.
  target_compile_definitions(quillmere_allocator INTERFACE QUILLMERE_ALLOCATOR_MIMALLOC=1)
endif()
