# quillmere_library(NAME DIR [AREA area] [EXTRA_SOURCES files...]): one static library from
# DIR/src/**.cpp (plus any generated sources) with public headers in DIR/include and private ones
# beside the sources. With AREA only DIR/src/<area>/**.cpp is taken, for a folder that holds
# several libraries. Sources are globbed so that adding a file needs no edit here.
function(quillmere_library name dir)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "AREA" "EXTRA_SOURCES")
  set(source_dir "${dir}/src")
  if(arg_AREA)
    set(source_dir "${source_dir}/${arg_AREA}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${source_dir}/*.cpp")
  add_library(${name} STATIC ${sources} ${arg_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC "${dir}/include" PRIVATE "${dir}/src")
  target_link_libraries(${name} PRIVATE quillmere_warnings)
endfunction()

# The paths and programs every test build knows: the real samples and the Python interpreter.
function(quillmere_test_definitions target)
  target_compile_definitions(${target} PRIVATE
    QUILLMERE_FIXTURES_DIR="${QUILLMERE_FIXTURES_DIR}"
    QUILLMERE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PYTHON3_EXECUTABLE="${Python3_EXECUTABLE}")
endfunction()

# quillmere_tests(NAME DIR LIBS...): one GoogleTest executable from DIR/**.cpp. A folder with
# no test source is a mistake in the tree, not something to skip quietly.
function(quillmere_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    message(FATAL_ERROR "quillmere_tests(${name}): no test sources under ${dir}")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main quillmere_warnings
                                        quillmere_allocator)
  quillmere_test_definitions(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# quillmere_test_support(NAME DIR LIBS...): the helpers shared by a library's test areas, one
# library from DIR/**.cpp whose headers are found by their bare names. DIR itself is known to
# its sources as QUILLMERE_TEST_SUPPORT_DIR (checker scripts live under it).
function(quillmere_test_support name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${dir}")
    target_link_libraries(${name} PUBLIC ${ARGN} GTest::gtest GTest::gmock PRIVATE quillmere_warnings)
    quillmere_test_definitions(${name})
    target_compile_definitions(${name} PRIVATE QUILLMERE_TEST_SUPPORT_DIR="${dir}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${dir}")
    target_link_libraries(${name} INTERFACE ${ARGN} GTest::gtest GTest::gmock)
  endif()
endfunction()

# quillmere_test_areas(PREFIX DIR LIBS...): one test executable PREFIX_<area> for each folder
# DIR/tests/<area>, so that each area builds on its own. A folder DIR/tests/support is no area:
# it becomes the library PREFIX_test_support that every area's executable links.
function(quillmere_test_areas prefix dir)
  set(libs ${ARGN})
  set(support_dir "${dir}/tests/support")
  if(IS_DIRECTORY "${support_dir}")
    quillmere_test_support(${prefix}_test_support "${support_dir}" ${ARGN})
    list(APPEND libs ${prefix}_test_support)
  endif()
  file(GLOB area_dirs LIST_DIRECTORIES true "${dir}/tests/*")
  foreach(area_dir IN LISTS area_dirs)
    if(IS_DIRECTORY "${area_dir}" AND NOT area_dir STREQUAL support_dir)
      get_filename_component(area "${area_dir}" NAME)
      quillmere_tests(${prefix}_${area}_tests "${area_dir}" ${libs})
    endif()
  endforeach()
endfunction()
