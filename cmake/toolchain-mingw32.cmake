# Cross-compiling for 32-bit Windows with Debian's mingw-w64 (POSIX thread model).
# Used for the program veridon.exe, its unit tests and the libraries that
# scripts/windows-deps builds. VERIDON_WIN_DEPS names the folder those libraries
# were installed into; the tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(_triple i686-w64-mingw32)

set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-ranlib CACHE FILEPATH "")

if(NOT VERIDON_WIN_DEPS AND DEFINED ENV{VERIDON_WIN_DEPS})
  set(VERIDON_WIN_DEPS "$ENV{VERIDON_WIN_DEPS}")
endif()
set(VERIDON_WIN_DEPS "${VERIDON_WIN_DEPS}" CACHE PATH "Prefix of the cross-built libraries")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VERIDON_WIN_DEPS VERIDON_WINEPREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
if(VERIDON_WIN_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${VERIDON_WIN_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: the program runs from the disc with no DLL beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# pkg-config looks only into the cross prefixes.
set(ENV{PKG_CONFIG_LIBDIR} "${VERIDON_WIN_DEPS}/lib/pkgconfig:/usr/${_triple}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The tests run under Wine, in the prefix VERIDON_WINEPREFIX (scripts/build-windows
# makes one in the build folder), without a display unless a test brings one.
find_program(VERIDON_WINE wine)
if(VERIDON_WINE AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  if(NOT VERIDON_WINEPREFIX AND DEFINED ENV{VERIDON_WINEPREFIX})
    set(VERIDON_WINEPREFIX "$ENV{VERIDON_WINEPREFIX}")
  endif()
  set(_wine_env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree=)
  if(VERIDON_WINEPREFIX)
    list(APPEND _wine_env WINEPREFIX=${VERIDON_WINEPREFIX})
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR env ${_wine_env} ${VERIDON_WINE})
endif()
