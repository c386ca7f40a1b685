# Warnings every target of ours gets; third-party headers are included as system headers.
#
# Warnings are errors only where we choose the compiler and its flags: scripts/test and CI turn
# QUILLMERE_WARNINGS_AS_ERRORS on, at the optimisation levels they build with. A user's build
# (the README's commands, at CMake's default flags such as Release's -O3) keeps every warning
# visible but never fails on one: g++'s flow-sensitive warnings (-Wnull-dereference, the
# object-size family) change with the optimiser's inlining and misfire inside libstdc++ and
# nlohmann-json at -O3, and a newer compiler adds warnings of its own, so a fatal set that holds
# at our flags can still break a build at someone else's.
option(QUILLMERE_WARNINGS_AS_ERRORS "Make compiler warnings fatal (scripts/test and CI set it)" OFF)

add_library(quillmere_warnings INTERFACE)
target_compile_options(quillmere_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  # Designated initializers that leave defaulted members out are intended, not a slip.
  -Wno-missing-field-initializers)

if(QUILLMERE_WARNINGS_AS_ERRORS)
  target_compile_options(quillmere_warnings INTERFACE
    -Werror
    # g++ 12's object-size warnings misfire inside libstdc++ once the optimiser inlines enough of
    # it (memcmp bounds in vector comparisons, overlapping copies in string appends, variant and
    # std::function members "maybe uninitialized"): keep them visible, but not fatal.
    -Wno-error=stringop-overread -Wno-error=stringop-overflow -Wno-error=restrict
    -Wno-error=array-bounds -Wno-error=maybe-uninitialized)
endif()
