# Targets are built from whatever sources their folders hold, so adding a unit
# needs no build edit. A folder with no sources yet gives an interface target.

function(tess_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# tess_add_library(NAME DIRS dir... [LINKS target...])
function(tess_add_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  tess_glob_sources(sources ${ARG_DIRS})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# tess_add_tests(NAME DIRS dir... LINKS target...)
# Files named *_x11_test.cpp need a display: they go into NAME_x11, labelled x11,
# so the test script can run them all under one X server.
function(tess_add_tests name)
  cmake_parse_arguments(ARG "" "" "DIRS;LINKS" ${ARGN})
  tess_glob_sources(sources ${ARG_DIRS})
  set(x11_sources ${sources})
  list(FILTER x11_sources INCLUDE REGEX "_x11_test\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "_x11_test\\.cpp$")
  if(sources)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} tess_testsupport GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS headless ENVIRONMENT "TESS_HEADLESS=1")
  endif()
  if(x11_sources)
    add_executable(${name}_x11 ${x11_sources})
    target_link_libraries(${name}_x11 PRIVATE ${ARG_LINKS} tess_testsupport GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${name}_x11 DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS x11 RUN_SERIAL TRUE)
  endif()
endfunction()
