# The five windows and the program veridon. The window units live beside
# their logic in app/, search/ and verify/ and use the window seam only
# (platform/ui); the program links the Qt toolkit that builds them.
veridon_library(veridon_windows
  SOURCES
    ${PROJECT_SOURCE_DIR}/app/autorun_main.cpp
    ${PROJECT_SOURCE_DIR}/app/autorun_main_search.cpp
    ${PROJECT_SOURCE_DIR}/search/SuchThemen.cpp
    ${PROJECT_SOURCE_DIR}/search/SuchVolltext.cpp
    ${PROJECT_SOURCE_DIR}/verify/autorun_status.cpp
    ${PROJECT_SOURCE_DIR}/verify/autorun_error.cpp
  LINKS veridon_search veridon_verify veridon_appbase veridon_platform_ui)
if(NOT VERIDON_BUILD_GUI)
  return()
endif()
add_executable(veridon ${PROJECT_SOURCE_DIR}/app/main.cpp)
set_target_properties(veridon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)
target_link_libraries(veridon PRIVATE veridon_windows veridon_platform_qt veridon_warnings)
