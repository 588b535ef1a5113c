# How the programs are linked.
#
# On Linux every program links the system's shared libraries (libcrypto,
# zlib, libjpeg, Qt, ...) and carries no copy of them, so that a
# security update of a library reaches the programs without a rebuild.
# Libraries that a program does not use are not recorded as its needs
# (--as-needed): Qt's own link interface names OpenGL, which the programs
# never call, and the package would otherwise depend on it. The Windows build
# links everything statically (cmake/VeridonWindows.cmake).
if(NOT WIN32)
  add_link_options("LINKER:--as-needed")
endif()

# veridon_packed_relocations(TARGET): a position-independent program carries
# one relocation record per pointer in its data, and the dynamic linker reads
# them all at every start. Packed relative relocations (DT_RELR: glibc 2.36,
# binutils 2.38 or lld) keep the same addresses in a bitmap of a few KiB. The
# program stays position independent.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" VERIDON_HAVE_PACKED_RELOCATIONS)
function(veridon_packed_relocations target)
  if(VERIDON_HAVE_PACKED_RELOCATIONS AND NOT WIN32)
    target_link_options(${target} PRIVATE "LINKER:-z,pack-relative-relocs")
  endif()
endfunction()
