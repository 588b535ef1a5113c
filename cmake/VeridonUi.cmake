# The five windows and the program veridon. The window units live beside
# their logic in app/, search/ and verify/ and use the window seam only
# (platform/ui); the program links the Qt toolkit that builds them.
veridon_library(veridon_windows
  SOURCES
    ${PROJECT_SOURCE_DIR}/app/autorun_main.cpp
    ${PROJECT_SOURCE_DIR}/app/autorun_main_search.cpp
    ${PROJECT_SOURCE_DIR}/search/SuchThemen.cpp
    ${PROJECT_SOURCE_DIR}/search/SuchVolltext.cpp
    ${PROJECT_SOURCE_DIR}/search/result_window.cpp
    ${PROJECT_SOURCE_DIR}/verify/autorun_status.cpp
    ${PROJECT_SOURCE_DIR}/verify/autorun_error.cpp
  LINKS veridon_search veridon_verify veridon_appbase veridon_platform_ui)
if(WIN32)
  # veridon.exe: a GUI program with its icon, version and manifest, linked
  # statically, at the build folder's root.
  add_executable(veridon WIN32 ${PROJECT_SOURCE_DIR}/app/main_win32.cpp ${PROJECT_SOURCE_DIR}/app/program.cpp
                 ${PROJECT_SOURCE_DIR}/platform/win32/openssl_errors_win32.cpp)
  set_target_properties(veridon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  target_link_libraries(veridon PRIVATE veridon_windows veridon_platform_win32 veridon_warnings)
  # Without its symbols: the program goes onto every disc.
  target_link_options(veridon PRIVATE -s)
  veridon_win32_resources(veridon)
  return()
endif()
if(NOT VERIDON_BUILD_GUI)
  return()
endif()
add_executable(veridon ${PROJECT_SOURCE_DIR}/app/main.cpp ${PROJECT_SOURCE_DIR}/app/program.cpp)
set_target_properties(veridon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)
target_link_libraries(veridon PRIVATE veridon_windows veridon_platform_qt veridon_warnings PkgConfig::FONTCONFIG)
veridon_packed_relocations(veridon)
