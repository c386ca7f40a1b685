# quillmere_library(NAME DIR): one static library from DIR/src/**.cpp with public headers in
# DIR/include. Sources are globbed so that adding a file needs no edit here.
function(quillmere_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/src/*.cpp")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${dir}/include" PRIVATE "${dir}/src")
  target_link_libraries(${name} PRIVATE quillmere_warnings)
endfunction()

# quillmere_tests(NAME DIR LIBS...): one GoogleTest executable from DIR/**.cpp.
function(quillmere_tests name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main quillmere_warnings)
  target_compile_definitions(${name} PRIVATE
    QUILLMERE_FIXTURES_DIR="${QUILLMERE_FIXTURES_DIR}"
    QUILLMERE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
