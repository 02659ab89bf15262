# Installing: the headers and the CMake package from both builds; the real-mode library
# and the DOS kit from the DOS build; the command, librig, pkg-config files and man pages
# from the Linux build. The whole tree is both installs (`make install`, `make package`).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Fixed below the prefix, whatever the library folder is called, so that the DOS kit's
# toolchain finds the package from where it lies.
set(RIG_CMAKE_DIR lib/cmake/rig)
set(RIG_KIT_DIR lib/rig/dos)
# The package's maintainer (its control file and changelog). The project has no mail
# address of its own: example.org is reserved for examples, and lintian takes it.
set(RIG_MAINTAINER "rigerr and librig developers <rig-devel@example.org>")

# The public headers, in PREFIX/include/rig as in src/, included as <rig/dos/handles.h>: those
# a program includes (the library's API) and what they include, nothing more; the rest of
# src/ is the library's own. install:headers compiles each alone against the installed tree.
set(RIG_PUBLIC_HEADERS
    dos/error_number.h dos/handles.h dos/register_block.h dos/text_line.h
    format/format.h format/print.h
    format/arguments.h format/format_state.h format/grammar.h format/integer_field.h format/pieces.h
    host/probe.h host/ticks.h
    runtime/process.h
    text/case.h text/char_class.h text/dos_path.h text/far_memory.h text/far_pointer.h text/far_text.h
    text/parse.h text/power.h
    platform/far_ptr.h platform/near.h platform/platform.h)
if(NOT RIG_DOS)
  # The emulated machine's configuration and boot, and where platform.h finds the window.
  list(APPEND RIG_PUBLIC_HEADERS platform/emulated/machine.h platform/emulated/memory_map.h)
  # platform.h's scan in the form for the processor built for (rig/arch/scan.h); the
  # portable form is the seam's own.
  if(RIG_ARCH_FORMS STREQUAL "portable")
    list(APPEND RIG_PUBLIC_HEADERS platform/emulated/seam/scan_portable.h)
  endif()
  install(FILES ${RIG_ARCH_DIR}/arch/scan.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/rig/arch)
endif()
foreach(header ${RIG_PUBLIC_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES src/${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/rig/${folder})
endforeach()
write_basic_package_version_file(${CMAKE_BINARY_DIR}/rigConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES cmake/package/rigConfig.cmake ${CMAKE_BINARY_DIR}/rigConfigVersion.cmake
        DESTINATION ${RIG_CMAKE_DIR})

if(RIG_DOS)
  # The DOS kit: librig for real mode (rig::rig), its linker script and the toolchain file.
  add_library(rig_program INTERFACE)
  target_link_libraries(rig_program INTERFACE rig_dos)
  target_compile_features(rig_dos INTERFACE cxx_std_20)
  set_target_properties(rig_dos PROPERTIES OUTPUT_NAME rig EXPORT_NAME rig)
  set_target_properties(rig_program PROPERTIES EXPORT_NAME program)
  install(TARGETS rig_dos rig_program EXPORT rig-dos-targets ARCHIVE DESTINATION ${RIG_KIT_DIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT rig-dos-targets NAMESPACE rig:: DESTINATION ${RIG_CMAKE_DIR})
  install(FILES cmake/dos-toolchain.cmake cmake/dos.ld DESTINATION ${RIG_KIT_DIR})
  install(FILES $<TARGET_FILE:rigerr> DESTINATION ${CMAKE_INSTALL_DATADIR}/rig/dos)
  if(RIG_TESTS)
    add_test(NAME dos_kit COMMAND ${CMAKE_SOURCE_DIR}/tests/install/dos-kit-test.sh
                                  ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/kit-test)
    set_tests_properties(dos_kit PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 FIXTURES_REQUIRED dosbox_x
                         ENVIRONMENT RIG_DOSBOX_X_MODULES=${RIG_DOSBOX_X_DIR}/node_modules)
  endif()
  return()
endif()

# rig::rig, and rig::program: librig with the host's main, which boots a new emulated PC
# and runs the program from its start-up, so that a program defining rig::main is one
# source for Linux and DOS.
target_compile_features(rig INTERFACE cxx_std_20)
set_target_properties(rig_program PROPERTIES EXPORT_NAME program)
install(TARGETS rig rig_program EXPORT rig-targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT rig-targets NAMESPACE rig:: DESTINATION ${RIG_CMAKE_DIR})
install(FILES cmake/near-window.ld DESTINATION ${CMAKE_INSTALL_LIBDIR}/rig)
if(TARGET rigerr)
  install(TARGETS rigerr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# pkg-config: the prefix is found from the .pc file's own place, so a tree moved elsewhere
# (the tar.gz unpacked anywhere) still answers right.
file(RELATIVE_PATH RIG_PC_UP /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
set(RIG_PC_PREFIX "\${pcfiledir}/${RIG_PC_UP}")
string(REGEX REPLACE "/$" "" RIG_PC_PREFIX "${RIG_PC_PREFIX}")
foreach(pc rig rig-program)
  configure_file(cmake/package/${pc}.pc.in ${CMAKE_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# The man pages' headers: the project's version and the commit's date.
rig_commit_date(RIG_MAN_DATE "%Y-%m-%d")
set(RIG_DOCS ${CMAKE_BINARY_DIR}/docs)
foreach(page rigerr.1 librig.3)
  configure_file(docs/${page}.in ${RIG_DOCS}/${page} @ONLY)
endforeach()
# Those pages gzipped, the copyright file and the changelog, as Debian reads them
# (cmake/package/debian-docs.sh), in every tree: the .deb and the tar.gz are one.
set(rig_docs_script ${CMAKE_SOURCE_DIR}/cmake/package/debian-docs.sh)
add_custom_command(
  OUTPUT ${RIG_DOCS}/rigerr.1.gz ${RIG_DOCS}/librig.3.gz ${RIG_DOCS}/copyright ${RIG_DOCS}/changelog.gz
  COMMAND ${rig_docs_script} ${RIG_DOCS} ${CMAKE_SOURCE_DIR} ${PROJECT_VERSION} "${RIG_MAINTAINER}"
  DEPENDS ${rig_docs_script} ${CMAKE_SOURCE_DIR}/cmake/package/copyright.awk
          ${CMAKE_SOURCE_DIR}/cmake/package/changelog.awk ${RIG_DOCS}/rigerr.1
          ${RIG_DOCS}/librig.3 ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/CHANGELOG.md
  VERBATIM
  COMMENT "Writing the man pages, copyright and changelog for the installed tree")
add_custom_target(rig_docs ALL DEPENDS ${RIG_DOCS}/rigerr.1.gz ${RIG_DOCS}/librig.3.gz ${RIG_DOCS}/copyright
                  ${RIG_DOCS}/changelog.gz)
install(FILES ${RIG_DOCS}/rigerr.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${RIG_DOCS}/librig.3.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
install(FILES docs/format.md ${RIG_DOCS}/copyright ${RIG_DOCS}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The DOS build's part of the tree is its own install: `make install` runs both, and cpack
# takes both projects (cpack.cmake).
set(RIG_DOS_BUILD_DIR ${CMAKE_SOURCE_DIR}/build/dos CACHE PATH
    "The DOS build (preset dos) whose kit and RIGERR.EXE the packages and the install tests take in")

include(cmake/package/cpack.cmake)

# The installed tree as a user meets it (tests/install): installed once into a prefix in
# the build folder, then each use of it a test of its own.
if(RIG_TESTS AND NOT RIG_FUZZ AND NOT RIG_SANITIZE)
  set(rig_install_test ${CMAKE_SOURCE_DIR}/tests/install/install-test.sh)
  set(rig_test_prefix ${CMAKE_BINARY_DIR}/install-test)
  set(rig_install_steps rigerr man headers find_package pkg_config readme package links lintian)
  set(rig_install_environment)
  if(CMAKE_CROSSCOMPILING)
    # Cross-built: the installed programs run through the emulator, and the user's builds use
    # this build's compilers and toolchain file; its packages are of the target's architecture.
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " rig_emulator)
    set(rig_install_environment "RIG_INSTALL_EMULATOR=${rig_emulator}" "RIG_INSTALL_CXX=${CMAKE_CXX_COMPILER}"
        "RIG_INSTALL_CC=${CMAKE_C_COMPILER}" "RIG_INSTALL_TOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}")
  endif()
  add_test(NAME install:tree COMMAND ${rig_install_test} install ${CMAKE_BINARY_DIR} ${rig_test_prefix} ${RIG_DOS_BUILD_DIR})
  set_tests_properties(install:tree PROPERTIES FIXTURES_SETUP rig_installed)
  foreach(step ${rig_install_steps})
    add_test(NAME install:${step} COMMAND ${rig_install_test} ${step} ${CMAKE_BINARY_DIR} ${rig_test_prefix})
    set_tests_properties(install:${step} PROPERTIES FIXTURES_REQUIRED rig_installed TIMEOUT 300
                         ENVIRONMENT "${rig_install_environment}")
  endforeach()
  # lintian reads the packages the package step leaves.
  set_tests_properties(install:package PROPERTIES FIXTURES_SETUP rig_packages)
  set_tests_properties(install:lintian PROPERTIES FIXTURES_REQUIRED "rig_installed;rig_packages" SKIP_RETURN_CODE 77)
endif()
