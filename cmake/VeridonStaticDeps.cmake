# Programs linked without the project's shared libraries.
#
# Every process start pays for each shared library it loads: mapping it, and
# the dynamic linker resolving its symbols (Debian links its libraries with
# immediate binding; libcrypto alone brings some 21,000 relocations, and
# libzip loads it and libbz2 again). A command-line program that runs for a few
# milliseconds spends a third of them there. veridon_static_deps(TARGET) links
# TARGET with the static archives of libcrypto, libzip, zlib and libjpeg and
# with the static libstdc++ and libgcc instead; the C library stays shared.
#
# The libraries of the layers below (veridon_platform, veridon_formats) link
# the targets veridon::crypto, veridon::zip, veridon::zlib and veridon::jpeg.
# Each of them names the static archive for a program whose property
# VERIDON_STATIC_DEPS is true and the shared library otherwise, so that one
# build of the libraries serves both kinds of program.
#
# Debian ships libcrypto.a, libz.a and libjpeg.a in the -dev packages; libzip.a
# is built by scripts/native-deps (run by scripts/setup) into a cache outside
# the tree, found from VERIDON_NATIVE_DEPS (a cache variable or the
# environment) or the script's own default folders. When an archive is
# missing, or in a sanitizer build (whose runtime wants the shared C++
# library), veridon_static_deps leaves the program linked as before, and the
# configure step says so.

set(VERIDON_NATIVE_DEPS "" CACHE PATH "Prefix of scripts/native-deps (the static libzip); empty: its default folders")

if(WIN32)
  # The Windows build links every library statically already.
  foreach(_dep crypto zip zlib jpeg)
    add_library(veridon::${_dep} INTERFACE IMPORTED)
  endforeach()
  target_link_libraries(veridon::crypto INTERFACE OpenSSL::Crypto)
  target_link_libraries(veridon::zip INTERFACE PkgConfig::LIBZIP)
  target_link_libraries(veridon::zlib INTERFACE ZLIB::ZLIB)
  target_link_libraries(veridon::jpeg INTERFACE JPEG::JPEG)
  set(VERIDON_STATIC_DEPS_FOUND OFF)
else()
  set(_native_prefixes)
  if(VERIDON_NATIVE_DEPS)
    list(APPEND _native_prefixes "${VERIDON_NATIVE_DEPS}")
  endif()
  if(DEFINED ENV{VERIDON_NATIVE_DEPS})
    list(APPEND _native_prefixes "$ENV{VERIDON_NATIVE_DEPS}")
  endif()
  if(DEFINED ENV{VERIDON_NATIVE_CACHE})
    list(APPEND _native_prefixes "$ENV{VERIDON_NATIVE_CACHE}/deps-r1")
  endif()
  list(APPEND _native_prefixes /var/cache/veridon-native/deps-r1)
  if(DEFINED ENV{XDG_CACHE_HOME})
    list(APPEND _native_prefixes "$ENV{XDG_CACHE_HOME}/veridon-native/deps-r1")
  elseif(DEFINED ENV{HOME})
    list(APPEND _native_prefixes "$ENV{HOME}/.cache/veridon-native/deps-r1")
  endif()
  set(_static_zip "")
  foreach(_p IN LISTS _native_prefixes)
    if(EXISTS "${_p}/.done" AND EXISTS "${_p}/lib/libzip.a")
      set(_static_zip "${_p}/lib/libzip.a")
      break()
    endif()
  endforeach()
  # Beside the shared library that find_package found: Debian's -dev packages
  # put both into the same folder.
  set(_static_missing)
  foreach(_pair "crypto;${OPENSSL_CRYPTO_LIBRARY}" "z;${ZLIB_LIBRARY}" "jpeg;${JPEG_LIBRARY}")
    list(GET _pair 0 _name)
    list(GET _pair 1 _shared)
    get_filename_component(_dir "${_shared}" DIRECTORY)
    set(_static_${_name} "${_dir}/lib${_name}.a")
    if(NOT EXISTS "${_static_${_name}}")
      list(APPEND _static_missing "lib${_name}.a")
    endif()
  endforeach()
  if(NOT _static_zip)
    list(APPEND _static_missing "libzip.a (scripts/native-deps)")
  endif()
  if(VERIDON_TSAN OR VERIDON_ASAN)
    set(VERIDON_STATIC_DEPS_FOUND OFF)
    message(STATUS "Static dependencies: off in a sanitizer build")
  elseif(_static_missing)
    set(VERIDON_STATIC_DEPS_FOUND OFF)
    list(JOIN _static_missing ", " _missing_text)
    message(STATUS "Static dependencies: missing ${_missing_text}; the tools link the shared libraries")
  else()
    set(VERIDON_STATIC_DEPS_FOUND ON)
    message(STATUS "Static dependencies: ${_static_zip} and Debian's static libcrypto, zlib, libjpeg")
  endif()

  set(_static "$<BOOL:$<TARGET_PROPERTY:VERIDON_STATIC_DEPS>>")
  set(_shared "$<NOT:${_static}>")
  foreach(_dep crypto zip zlib jpeg)
    add_library(veridon::${_dep} INTERFACE IMPORTED)
  endforeach()
  # The headers are the installed packages' in both cases (scripts/native-deps
  # builds the version of the installed libzip-dev).
  target_include_directories(veridon::crypto INTERFACE ${OPENSSL_INCLUDE_DIR})
  target_include_directories(veridon::zip INTERFACE ${LIBZIP_INCLUDE_DIRS})
  target_include_directories(veridon::zlib INTERFACE ${ZLIB_INCLUDE_DIRS})
  target_include_directories(veridon::jpeg INTERFACE ${JPEG_INCLUDE_DIRS})
  target_link_libraries(veridon::crypto INTERFACE "$<${_shared}:OpenSSL::Crypto>")
  target_link_libraries(veridon::zip INTERFACE "$<${_shared}:PkgConfig::LIBZIP>")
  target_link_libraries(veridon::zlib INTERFACE "$<${_shared}:ZLIB::ZLIB>")
  target_link_libraries(veridon::jpeg INTERFACE "$<${_shared}:JPEG::JPEG>")
  if(VERIDON_STATIC_DEPS_FOUND)
    # libzip before zlib, which it needs; libcrypto needs the dynamic loader
    # and threads of the C library.
    target_link_libraries(veridon::crypto INTERFACE "$<${_static}:${_static_crypto}>" "$<${_static}:${CMAKE_DL_LIBS}>"
                          Threads::Threads)
    target_link_libraries(veridon::zip INTERFACE "$<${_static}:${_static_zip}>" veridon::zlib)
    target_link_libraries(veridon::zlib INTERFACE "$<${_static}:${_static_z}>")
    target_link_libraries(veridon::jpeg INTERFACE "$<${_static}:${_static_jpeg}>")
  endif()
endif()

# veridon_static_deps(TARGET): links the program TARGET with the static
# archives above and the static C++ runtime, when the build has them all.
function(veridon_static_deps target)
  if(NOT VERIDON_STATIC_DEPS_FOUND)
    return()
  endif()
  set_property(TARGET ${target} PROPERTY VERIDON_STATIC_DEPS ON)
  target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
endfunction()

# veridon_packed_relocations(TARGET): a position-independent program carries
# one relocation record per pointer in its data (some 19,000 in the menu, most
# of them libcrypto's tables), and the dynamic linker reads them all at every
# start. Packed relative relocations (DT_RELR: glibc 2.36, binutils 2.38 or
# lld) keep the same addresses in a bitmap of a few KiB: about 0.5 MiB less of
# the program file read into memory. The program stays position independent.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" VERIDON_HAVE_PACKED_RELOCATIONS)
function(veridon_packed_relocations target)
  if(VERIDON_HAVE_PACKED_RELOCATIONS AND NOT WIN32)
    target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
  endif()
endfunction()
