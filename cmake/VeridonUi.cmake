# The windows (Qt Widgets) and the program veridon. Window units live beside
# their logic in app/, search/ and verify/; the controls they share in app/widgets/.
if(NOT VERIDON_BUILD_GUI)
  return()
endif()
file(GLOB _main_units CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/app/autorun_main*.cpp)
set(_units
  ${_main_units}
  search/SuchThemen.cpp
  search/SuchVolltext.cpp
  verify/autorun_status.cpp
  verify/autorun_error.cpp)
set(_ui_srcs "")
foreach(u IN LISTS _units)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${u})
    list(APPEND _ui_srcs ${PROJECT_SOURCE_DIR}/${u})
  endif()
endforeach()
file(GLOB _widget_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/widgets/*.cpp)
file(GLOB _qrc CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/app/resources/*.qrc)
list(APPEND _ui_srcs ${_widget_srcs} ${_qrc})
if(_ui_srcs)
  add_library(veridon_ui STATIC ${_ui_srcs})
  set_target_properties(veridon_ui PROPERTIES AUTOMOC ON AUTORCC ON)
  target_include_directories(veridon_ui PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(veridon_ui PUBLIC veridon_search veridon_verify veridon_appbase veridon_platform_qt
                        Qt6::Widgets JPEG::JPEG PRIVATE veridon_warnings)
  if(EXISTS ${PROJECT_SOURCE_DIR}/app/main.cpp)
    add_executable(veridon ${PROJECT_SOURCE_DIR}/app/main.cpp)
    set_target_properties(veridon PROPERTIES AUTOMOC ON AUTORCC ON RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)
    target_link_libraries(veridon PRIVATE veridon_ui veridon_warnings)
  endif()
endif()
