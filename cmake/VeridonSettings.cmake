# Turns the build settings into one generated header, veridon_config.h.
string(LENGTH "${VERIDON_ARCHIVE_PASSWORD}" _pw_len)
if(_pw_len EQUAL 0)
  message(FATAL_ERROR "VERIDON_ARCHIVE_PASSWORD must not be empty")
endif()
math(EXPR _mask "${VERIDON_DIGEST_MASK}" OUTPUT_FORMAT HEXADECIMAL)
if(_mask LESS 0 OR _mask GREATER 255)
  message(FATAL_ERROR "VERIDON_DIGEST_MASK must be one byte (0 to 255)")
endif()
set(VERIDON_DIGEST_MASK_VALUE ${_mask})
# The password is written as a list of byte values so that it never appears as
# one plain string in the binary's text dump.
set(VERIDON_ARCHIVE_PASSWORD_BYTES "")
string(LENGTH "${VERIDON_ARCHIVE_PASSWORD}" _n)
math(EXPR _last "${_n} - 1")
foreach(_i RANGE 0 ${_last})
  string(SUBSTRING "${VERIDON_ARCHIVE_PASSWORD}" ${_i} 1 _ch)
  string(HEX "${_ch}" _hex)
  string(APPEND VERIDON_ARCHIVE_PASSWORD_BYTES "0x${_hex}, ")
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/veridon_config.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/veridon_config.h @ONLY)
add_library(veridon_config INTERFACE)
target_include_directories(veridon_config INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/generated)
