# Installing the three programs with their manual pages, bash completion and
# documents (GNU directories), and the Debian package of them (CPack).
include(GNUInstallDirs)
set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/veridon")
set(VERIDON_MASTER_INSTALL_DIR "${CMAKE_INSTALL_LIBEXECDIR}/veridon")

foreach(program veridon veridon-cd veridon-debugview)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The full veridon-cd that the light one runs for its mastering verbs; no
# program of its own for users, so not on the PATH.
if(TARGET veridon-cd-master)
  install(TARGETS veridon-cd-master RUNTIME DESTINATION ${VERIDON_MASTER_INSTALL_DIR})
endif()

# Manual pages from the programs' own --help (help2man). They need the
# programs to run on the build machine, so a cross build has none.
find_program(VERIDON_HELP2MAN help2man)
if(VERIDON_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  set(_pages "")
  foreach(page IN ITEMS "veridon|the start menu of the Veridon CD|OFF"
                        "veridon-cd|the publisher's tool of the Veridon CD|ON"
                        "veridon-debugview|shows the diagnostic messages of the Veridon programs|OFF")
    string(REPLACE "|" ";" page "${page}")
    list(GET page 0 program)
    list(GET page 1 summary)
    list(GET page 2 verbs)
    if(NOT TARGET ${program})
      continue()
    endif()
    set(out ${PROJECT_BINARY_DIR}/man/${program}.1)
    add_custom_command(
      OUTPUT ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DSUMMARY=${summary}
              -DINCLUDE=${PROJECT_SOURCE_DIR}/cmake/man/${program}.h2m -DOUTPUT=${out} -DVERBS=${verbs}
              -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS ${program} ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake ${PROJECT_SOURCE_DIR}/cmake/man/${program}.h2m
      COMMENT "Manual page ${program}(1)"
      VERBATIM)
    list(APPEND _pages ${out}.gz)
  endforeach()
  add_custom_target(manpages ALL DEPENDS ${_pages})
  install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "No manual pages: help2man missing or a cross build")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/veridon-cd ${PROJECT_SOURCE_DIR}/tools/completion/veridon-debugview
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# NOTICES.txt: the licence and notices of the software in the programs, the
# same text that mastering puts on a disc with the menu programs.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/NOTICES.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The pictures the README shows and the publisher's manual that it links (and
# master --help names), at the places its links name.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/PUBLISHING.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
# Debian's own two: the copyright file (machine-readable) and the changelog of
# the package, compressed as Debian keeps it (gzip -9n: no name, no time).
set(_debian ${PROJECT_BINARY_DIR}/debian)
add_custom_command(
  OUTPUT ${_debian}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_debian}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${_debian}/changelog
  COMMAND gzip -9nf ${_debian}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
  COMMENT "Debian changelog"
  VERBATIM)
add_custom_target(debian-changelog ALL DEPENDS ${_debian}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${_debian}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# lintian's overrides, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME veridon)

# The Debian package: scripts/package builds it in a build folder of its own
# with Debian's build and hardening flags (dpkg-buildflags).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veridon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veridon")
set(CPACK_PACKAGE_CONTACT "Veridon maintainers <maintainers@veridon.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "start menu of the Veridon CD-ROM edition, and its publisher's tool")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "veridon is the start menu of a CD-ROM edition of religious texts: started from\n"
       "the disc's root it opens and prints the documents, searches the word index and\n"
       "the theme booklets, and verifies the disc against its signed manifest.\n"
       "veridon-cd makes a sample edition, masters a disc from a source tree and runs\n"
       "the searches and the verification without windows; veridon-debugview shows\n"
       "the programs' diagnostic messages.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link, found by dpkg-shlibdeps; the programs that
# open and print documents and that write disc images are recommended.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Packed relocations need the dynamic linker of glibc 2.36, a need that
# dpkg-shlibdeps does not see (it reads symbols, not GLIBC_ABI_DT_RELR).
if(VERIDON_HAVE_PACKED_RELOCATIONS)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36)")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, cups-client, xorriso")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
