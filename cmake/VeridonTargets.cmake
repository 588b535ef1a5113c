# Helpers for the project's libraries and tests.

# veridon_library(NAME DIR [EXCLUDE file...] [SOURCES file...] LINKS ...)
# Builds the static library NAME from every .cpp in DIR (not recursing), minus
# EXCLUDE, or from SOURCES. A folder without sources yet gives an interface
# library with the same include path and links.
function(veridon_library name dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;SOURCES;LINKS" ${ARGN})
  if(ARG_SOURCES)
    set(srcs ${ARG_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(ex IN LISTS ARG_EXCLUDE)
      list(REMOVE_ITEM srcs ${dir}/${ex})
    endforeach()
  endif()
  if(NOT srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE veridon_warnings)
endfunction()

# veridon_test(NAME LABEL DIR LINKS ...): one GoogleTest program from every .cpp
# in DIR; each test case becomes a ctest case with LABEL.
function(veridon_test name label dir)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main veridon_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE VERIDON_BINARY_DIR="${PROJECT_BINARY_DIR}"
                             VERIDON_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
