# The Win32 front end's programs: resources (icon, version, manifest,
# background picture) for a Windows program.
#
# veridon_win32_resources(TARGET): links the program's resource file into TARGET.
function(veridon_win32_resources target)
  set(rc ${PROJECT_SOURCE_DIR}/app/resources/win32/veridon.rc)
  target_sources(${target} PRIVATE ${rc})
  set_property(SOURCE ${rc} APPEND PROPERTY COMPILE_DEFINITIONS
    VERIDON_VERSION_COMMAS=${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0
    "VERIDON_VERSION_TEXT=\\\"${PROJECT_VERSION}\\\"")
  set_property(SOURCE ${rc} APPEND PROPERTY INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/app/resources)
  set_property(SOURCE ${rc} APPEND PROPERTY OBJECT_DEPENDS
    ${PROJECT_SOURCE_DIR}/app/resources/background.jpg
    ${PROJECT_SOURCE_DIR}/app/resources/win32/veridon.ico
    ${PROJECT_SOURCE_DIR}/app/resources/win32/veridon.manifest)
endfunction()
