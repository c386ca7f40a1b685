# pff_text: text decoding and code pages and the decoders of the WHATWG Encoding
# Standard. Included by libs/pff/CMakeLists.txt before the `pff` target, which links it publicly.
#
# The decoder tables are generated at build time from the standard's index data as Debian's
# libjs-text-encoding installs it; generate_tables.py writes them into the build directory.

set(PFF_TEXT_INDEXES_JS "/usr/share/javascript/text-encoding/encoding-indexes.js"
    CACHE FILEPATH "encoding-indexes.js of libjs-text-encoding (the WHATWG Encoding Standard's indexes)")
if(NOT EXISTS "${PFF_TEXT_INDEXES_JS}")
  message(FATAL_ERROR "pff_text needs the WHATWG index data at ${PFF_TEXT_INDEXES_JS}: install the "
                      "Debian package libjs-text-encoding, or set PFF_TEXT_INDEXES_JS")
endif()

set(pff_text_dir "${CMAKE_CURRENT_SOURCE_DIR}/src/text")
set(pff_text_generated "${CMAKE_CURRENT_BINARY_DIR}/pff_text_generated/text_tables.cpp")

add_custom_command(
  OUTPUT "${pff_text_generated}"
  COMMAND "${Python3_EXECUTABLE}" "${pff_text_dir}/generate_tables.py"
          --indexes "${PFF_TEXT_INDEXES_JS}" --output "${pff_text_generated}"
  DEPENDS "${pff_text_dir}/generate_tables.py" "${PFF_TEXT_INDEXES_JS}"
  COMMENT "Generating text decoding tables from ${PFF_TEXT_INDEXES_JS}"
  VERBATIM)

file(GLOB pff_text_sources CONFIGURE_DEPENDS "${pff_text_dir}/*.cpp")
add_library(pff_text STATIC ${pff_text_sources} "${pff_text_generated}")
target_include_directories(pff_text
  PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include"
  PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/src")
target_link_libraries(pff_text PRIVATE quillmere_warnings)

# The tests of tests/text read the index data themselves to check the generated tables against
# it. Their target is made after this file runs, so the path is handed over at the end of the
# directory.
function(pff_text_configure_tests)
  if(TARGET pff_text_tests)
    target_compile_definitions(pff_text_tests PRIVATE PFF_TEXT_INDEXES_JS="${PFF_TEXT_INDEXES_JS}")
  endif()
endfunction()
cmake_language(DEFER CALL pff_text_configure_tests)
