# quillmere_library(NAME DIR [EXTRA_SOURCES files...]): one static library from DIR/src/**.cpp
# (plus any generated sources) with public headers in DIR/include and private ones beside the
# sources. Sources are globbed so that adding a file needs no edit here.
function(quillmere_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXTRA_SOURCES")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/src/*.cpp")
  add_library(${name} STATIC ${sources} ${arg_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC "${dir}/include" PRIVATE "${dir}/src")
  target_link_libraries(${name} PRIVATE quillmere_warnings)
endfunction()

# quillmere_tests(NAME DIR LIBS...): one GoogleTest executable from DIR/**.cpp. A folder with
# no test source is a mistake in the tree, not something to skip quietly.
function(quillmere_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    message(FATAL_ERROR "quillmere_tests(${name}): no test sources under ${dir}")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main quillmere_warnings)
  target_compile_definitions(${name} PRIVATE
    QUILLMERE_FIXTURES_DIR="${QUILLMERE_FIXTURES_DIR}"
    QUILLMERE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PYTHON3_EXECUTABLE="${Python3_EXECUTABLE}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# quillmere_test_areas(PREFIX DIR LIBS...): one test executable PREFIX_<area> for each folder
# DIR/tests/<area>, so that each area builds on its own.
function(quillmere_test_areas prefix dir)
  file(GLOB area_dirs LIST_DIRECTORIES true "${dir}/tests/*")
  foreach(area_dir IN LISTS area_dirs)
    if(IS_DIRECTORY "${area_dir}")
      get_filename_component(area "${area_dir}" NAME)
      quillmere_tests(${prefix}_${area}_tests "${area_dir}" ${ARGN})
    endif()
  endforeach()
endfunction()
