# Link settings that shorten every executable's start-up: the dynamic loader's
# work grows with the shared objects it maps and the relocations it applies.

include(CheckLinkerFlag)

# Relative relocations as a packed table (DT_RELR): a few kilobytes for the
# loader to walk instead of a record of 24 bytes for each address.
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" TESS_LINKER_PACKS_RELATIVE_RELOCS)
if(TESS_LINKER_PACKS_RELATIVE_RELOCS)
  add_link_options(LINKER:-z,pack-relative-relocs)
endif()

# Every function and object in a section of its own, so that the link drops
# what an executable never reaches: a smaller file whose start touches fewer
# code pages. The sanitizer builds keep everything (they are not timed).
if(NOT TESS_SANITIZE)
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(LINKER:--gc-sections)
endif()

# tess_static_codec(TARGET ARCHIVE SHARED)
# An executable that links TARGET takes lib<ARCHIVE>.a where the system has it
# (built for position-independent executables), else the shared library of
# the imported target SHARED. A shared object (the plug-in) always takes the
# shared library: the archives' code is not all fit for one. So does an
# executable whose TESS_SHARED_CODECS property is on (one that also maps a
# library built on the shared codecs: a second copy beside them would share
# some of its calls with that library and not others). Headers come from SHARED.
function(tess_static_codec target archive shared)
  find_library(TESS_ARCHIVE_${archive} NAMES lib${archive}.a)
  # Seen from every folder, as TARGET is (call this where SHARED was found).
  set_target_properties(${shared} PROPERTIES IMPORTED_GLOBAL TRUE)
  add_library(${target} INTERFACE)
  if(TESS_ARCHIVE_${archive})
    target_link_libraries(${target} INTERFACE
      "$<IF:$<AND:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>,$<NOT:$<BOOL:$<TARGET_PROPERTY:TESS_SHARED_CODECS>>>>,${TESS_ARCHIVE_${archive}},${shared}>")
    target_include_directories(${target} INTERFACE "$<TARGET_PROPERTY:${shared},INTERFACE_INCLUDE_DIRECTORIES>")
    # The start-up test checks that the program file needs none of these.
    set_property(GLOBAL APPEND PROPERTY TESS_STATIC_CODECS "lib${archive}.")
  else()
    message(STATUS "lib${archive}.a not found: linking the shared library instead")
    target_link_libraries(${target} INTERFACE ${shared})
  endif()
endfunction()

# tess_startup_code_first(TARGET)
# The functions that a start runs are placed together before the rest of
# TARGET's code (scripts/order-startup lists them): a start then faults in a
# few stretches of the file instead of dozens spread over megabytes.
set(TESS_STARTUP_ORDER ${PROJECT_SOURCE_DIR}/cmake/startup-order.ld)
if(NOT TESS_SANITIZE AND EXISTS ${TESS_STARTUP_ORDER})
  check_linker_flag(CXX "LINKER:-T,${TESS_STARTUP_ORDER}" TESS_LINKER_ORDERS_STARTUP_CODE)
endif()
function(tess_startup_code_first target)
  if(TESS_LINKER_ORDERS_STARTUP_CODE)
    target_link_options(${target} PRIVATE "LINKER:-T,${TESS_STARTUP_ORDER}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${TESS_STARTUP_ORDER})
  endif()
endfunction()
