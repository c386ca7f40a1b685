# Warnings every target of ours gets; third-party headers are included as system headers.
add_library(quillmere_warnings INTERFACE)
target_compile_options(quillmere_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  # Designated initializers that leave defaulted members out are intended, not a slip.
  -Wno-missing-field-initializers
  -Werror
  # g++ 12's object-size warnings misfire inside libstdc++ once -O3 inlines enough of it
  # (memcmp bounds in vector comparisons, overlapping copies in string appends, variant and
  # std::function members "maybe uninitialized"): keep them
  # visible, but not fatal.
  -Wno-error=stringop-overread -Wno-error=stringop-overflow -Wno-error=restrict
  -Wno-error=array-bounds -Wno-error=maybe-uninitialized)
