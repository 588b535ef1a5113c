# The windows (Qt Widgets) and the program veridon. Window units live beside
# their logic in app/, search/ and verify/; the controls they share in app/widgets/.
if(NOT VERIDON_BUILD_GUI)
  return()
endif()
add_library(veridon_ui STATIC
  ${PROJECT_SOURCE_DIR}/app/autorun_main.cpp
  ${PROJECT_SOURCE_DIR}/app/autorun_main_search.cpp
  ${PROJECT_SOURCE_DIR}/search/SuchThemen.cpp
  ${PROJECT_SOURCE_DIR}/search/SuchVolltext.cpp
  ${PROJECT_SOURCE_DIR}/verify/autorun_status.cpp
  ${PROJECT_SOURCE_DIR}/verify/autorun_error.cpp
  ${PROJECT_SOURCE_DIR}/app/widgets/ActionList.cpp
  ${PROJECT_SOURCE_DIR}/app/widgets/Controls.cpp
  ${PROJECT_SOURCE_DIR}/app/widgets/Glyphs.cpp
  ${PROJECT_SOURCE_DIR}/app/widgets/JpegImage.cpp
  ${PROJECT_SOURCE_DIR}/app/widgets/TListBox.cpp
  ${PROJECT_SOURCE_DIR}/app/widgets/TOvcPictureLabel.cpp
  ${PROJECT_SOURCE_DIR}/app/widgets/TOvcURL.cpp
  ${PROJECT_SOURCE_DIR}/app/widgets/TResultWindow.cpp
  ${PROJECT_SOURCE_DIR}/app/resources/autorun_main.qrc)
set_target_properties(veridon_ui PROPERTIES AUTOMOC ON AUTORCC ON)
target_include_directories(veridon_ui PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(veridon_ui PUBLIC veridon_search veridon_verify veridon_appbase veridon_platform_qt
                      Qt6::Widgets JPEG::JPEG PRIVATE veridon_warnings)
add_executable(veridon ${PROJECT_SOURCE_DIR}/app/main.cpp)
set_target_properties(veridon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)
target_link_libraries(veridon PRIVATE veridon_ui veridon_warnings)
