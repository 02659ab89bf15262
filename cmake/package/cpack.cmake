# make package: a Debian package and a tar.gz of the installed tree (the Linux command and
# library, the DOS kit, RIGERR.EXE, man pages). The .deb installs under /usr; the tar.gz
# holds the tree as `cmake --install` lays it out, to unpack as a prefix of its own.
set(CPACK_PACKAGE_NAME rig)
set(CPACK_PACKAGE_VENDOR "rigerr/librig")
set(CPACK_PACKAGE_CONTACT "${RIG_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DunaRig error reporter (rigerr) and its DOS run-time library (librig)")
# Debian's extended description: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "rigerr writes the DunaRig report line for a module and a message number.
librig, the DOS run-time library under it, is built for Linux over an emulated
PC with a small DOS, and for real-mode DOS: a kit with a CMake toolchain file,
the real-mode library and RIGERR.EXE.")
set(CPACK_GENERATOR "DEB;TGZ")
# The packages are of the target's architecture, which a cross build does not share with the
# machine that packs them (CPack would name the host's): Debian's name for the compiler's
# triplet, and the processor in the tar.gz's name.
set(rig_deb_arch "")
find_program(RIG_DPKG_ARCHITECTURE dpkg-architecture)
if(RIG_DPKG_ARCHITECTURE AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND ${RIG_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE rig_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT rig_deb_arch)
  set(rig_deb_arch ${CMAKE_SYSTEM_PROCESSOR})
  string(REPLACE x86_64 amd64 rig_deb_arch "${rig_deb_arch}")
  string(REPLACE aarch64 arm64 rig_deb_arch "${rig_deb_arch}")
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${rig_deb_arch})
set(CPACK_SYSTEM_NAME Linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What building on librig takes: the compiler (g++ for both targets, binutils' ld and objcopy
# for DOS), and the tools the README uses.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "g++, cmake, pkg-config, dosbox")
# For the .deb's own steps (cpack-deb.cmake, cpack-dbgsym.cmake): the command and the Linux
# static libraries to strip, the tools for the target's objects, and the lintian overrides.
set(CPACK_RIG_PROGRAMS ${CMAKE_INSTALL_BINDIR}/rigerr)
set(CPACK_RIG_ARCHIVES ${CMAKE_INSTALL_LIBDIR}/librig.a ${CMAKE_INSTALL_LIBDIR}/librig_program.a)
set(CPACK_RIG_STRIP ${CMAKE_STRIP})
set(CPACK_RIG_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_RIG_READELF ${CMAKE_READELF})
set(CPACK_RIG_LINTIAN_OVERRIDES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides)
# The tree is two projects' installs, this build's and the DOS build's.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};rig;ALL;/" "${RIG_DOS_BUILD_DIR};rig;ALL;/")
set(CPACK_RIG_DOS_BUILD_DIR ${RIG_DOS_BUILD_DIR})
set(CPACK_RIG_SOURCE_DATE_EPOCH ${RIG_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-per-generator.cmake)
# Members in a fixed order, with fixed owners, modes and times (tests/build/reproducible-test.sh).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/pre-build.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/post-build.cmake)
include(CPack)
