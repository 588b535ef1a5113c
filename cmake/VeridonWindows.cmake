# The libraries of the Windows build (veridon.exe and its unit tests), all
# linked statically: cross-built by scripts/windows-deps into VERIDON_WIN_DEPS,
# zlib from Debian's mingw package. Defines the same target names as the
# Linux build finds, so that the libraries' CMake files serve both.
if(NOT VERIDON_WIN_DEPS OR NOT EXISTS "${VERIDON_WIN_DEPS}/lib/libcrypto.a")
  message(FATAL_ERROR "VERIDON_WIN_DEPS must name the prefix that scripts/windows-deps built")
endif()

# The C and C++ runtimes and winpthread go into the program itself: it runs
# from the disc with no DLL beside it.
add_link_options(-static -static-libgcc -static-libstdc++)
# Built for size: the program is read from the disc at every start (a CD
# drive reads about 7 MB a second) and its pages stay in memory while it runs.
# Functions and data in sections of their own, so that the linker can drop
# those of the C libraries that nothing calls (C++ code keeps its sections:
# its unwind tables refer to each of them).
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-Os -DNDEBUG")
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)
# Windows 7 is the oldest system the program runs on.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE)

# A new recipe of scripts/windows-deps installs into a new prefix: what an
# earlier configure found in the old one is looked for again.
if(NOT VERIDON_WIN_DEPS STREQUAL VERIDON_WIN_DEPS_SEARCHED)
  foreach(var IN ITEMS JPEG_INCLUDE_DIR JPEG_LIBRARY_RELEASE JPEG_LIBRARY_DEBUG libzip_DIR GTest_DIR)
    unset(${var} CACHE)
  endforeach()
  set(VERIDON_WIN_DEPS_SEARCHED "${VERIDON_WIN_DEPS}" CACHE INTERNAL "the prefix the libraries were found in")
endif()

add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES
  IMPORTED_LOCATION "${VERIDON_WIN_DEPS}/lib/libcrypto.a"
  INTERFACE_INCLUDE_DIRECTORIES "${VERIDON_WIN_DEPS}/include"
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;advapi32;user32")

# Debian's mingw zlib comes with an import library (libz.dll.a) beside the
# static one; the program takes the static one.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
# scripts/windows-deps builds GoogleTest too: AUTO requires it as ON does.
# libzip: the tests hold the archive reader against it.
if(VERIDON_BUILD_TESTS STREQUAL "AUTO" OR VERIDON_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
  find_package(libzip CONFIG REQUIRED)
  add_library(PkgConfig::LIBZIP INTERFACE IMPORTED)
  target_link_libraries(PkgConfig::LIBZIP INTERFACE libzip::zip)
endif()
