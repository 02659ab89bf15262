# cpack's step after the .deb is made: rig-dbgsym, the debug information that
# cpack-deb.cmake took out of the .deb's programs, under /usr/lib/debug/.build-id, where
# gdb finds it by the stripped program's build-id. Made as Debian makes its own: a .ddeb of
# the .deb's version and architecture that depends on it, its documents those of rig.
set(rig_debug_root ${CPACK_TOPLEVEL_DIRECTORY}/rig-dbgsym)
list(FILTER CPACK_PACKAGE_FILES INCLUDE REGEX "\\.deb$")
if(NOT EXISTS ${rig_debug_root}.build-ids OR NOT CPACK_PACKAGE_FILES)
  message(FATAL_ERROR "no .deb or no debug files to make rig-dbgsym from")
endif()
foreach(field Version Architecture Maintainer)
  execute_process(COMMAND dpkg-deb --field ${CPACK_PACKAGE_FILES} ${field}
                  OUTPUT_VARIABLE ${field} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT ${field})
    message(FATAL_ERROR "dpkg-deb could not read ${field} from ${CPACK_PACKAGE_FILES}")
  endif()
endforeach()
file(READ ${rig_debug_root}.build-ids build_ids)

# The documents: a link to rig's, as the package comes from the same source.
file(MAKE_DIRECTORY ${rig_debug_root}/usr/share/doc ${rig_debug_root}/DEBIAN)
file(CREATE_LINK rig ${rig_debug_root}/usr/share/doc/rig-dbgsym SYMBOLIC)

# md5sums and the installed size (in KiB, each file rounded up, as dpkg-gencontrol counts).
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${rig_debug_root} ${rig_debug_root}/usr/*)
set(md5sums "")
set(size 0)
foreach(file IN LISTS files)
  if(IS_SYMLINK ${rig_debug_root}/${file})
    math(EXPR size "${size} + 1")
    continue()
  endif()
  file(MD5 ${rig_debug_root}/${file} md5)
  string(APPEND md5sums "${md5}  ${file}\n")
  file(SIZE ${rig_debug_root}/${file} bytes)
  math(EXPR size "${size} + (${bytes} + 1023) / 1024")
endforeach()
file(WRITE ${rig_debug_root}/DEBIAN/md5sums "${md5sums}")
file(WRITE ${rig_debug_root}/DEBIAN/control "Package: rig-dbgsym
Source: rig
Version: ${Version}
Auto-Built-Package: debug-symbols
Architecture: ${Architecture}
Maintainer: ${Maintainer}
Installed-Size: ${size}
Depends: rig (= ${Version})
Section: debug
Priority: optional
Description: debug symbols for rig
Build-Ids: ${build_ids}
")

set(ddeb ${CPACK_PACKAGE_DIRECTORY}/rig-dbgsym_${Version}_${Architecture}.ddeb)
set(RIG_FOLDERS_755_ONLY ON)
include(${CMAKE_CURRENT_LIST_DIR}/pre-build.cmake)
rig_folders_755(${rig_debug_root})
execute_process(COMMAND dpkg-deb --root-owner-group --build ${rig_debug_root} ${ddeb}
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb could not make ${ddeb}: ${out}")
endif()
message(STATUS "CPack: - package: ${ddeb} generated.")
