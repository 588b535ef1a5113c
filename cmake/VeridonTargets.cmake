# Helpers for the project's libraries and tests. Every target names its
# source files one by one: a file joins a library only by being listed, so a
# window unit put beside the logic cannot slip into a library without windows.

# veridon_library(NAME SOURCES file... LINKS target...)
# The static library NAME from SOURCES (relative to the calling folder). It
# links LINKS publicly: only the layers below it, never one beside or above.
function(veridon_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "veridon_library(${name}): no SOURCES")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE veridon_warnings)
endfunction()

# veridon_test(NAME LABEL [DESKTOP] SOURCES file... LINKS target...): one
# GoogleTest program; each of its test cases becomes a ctest case with LABEL.
# DESKTOP: its cases show windows on the one display and need the keyboard
# focus, so they run one at a time (other tests still run beside them).
function(veridon_test name label)
  cmake_parse_arguments(ARG "DESKTOP" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "veridon_test(${name}): no SOURCES")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main veridon_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VERIDON_BINARY_DIR="${PROJECT_BINARY_DIR}"
                             VERIDON_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(lock "")
  if(ARG_DESKTOP)
    set(lock RESOURCE_LOCK desktop_focus)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen" ${lock})
endfunction()
