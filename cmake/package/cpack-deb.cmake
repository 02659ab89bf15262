# cpack's step for the .deb alone, on its staged tree before it is packed, as Debian's
# dh_strip does it: each program's debug information kept apart by its build-id (for
# rig-dbgsym, made by cpack-dbgsym.cmake), the program stripped and linked to that file
# by name and checksum; the Linux static libraries stripped of their debug information;
# the compilers' notes (.comment) left out of both. Then the lintian overrides, each with
# its reason.
set(rig_root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(rig_debug_root ${CPACK_TOPLEVEL_DIRECTORY}/rig-dbgsym)
file(REMOVE_RECURSE ${rig_debug_root})

function(rig_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed: ${out}")
  endif()
  set(rig_out "${out}" PARENT_SCOPE)
endfunction()

set(rig_build_ids)
foreach(program IN LISTS CPACK_RIG_PROGRAMS)
  set(file ${rig_root}/${program})
  rig_run(env LC_ALL=C ${CPACK_RIG_READELF} -n ${file})
  if(NOT rig_out MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
    message(FATAL_ERROR "${program} has no build-id: its debug file could not be found by it")
  endif()
  set(debug_dir ${rig_debug_root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1})
  set(debug_file ${debug_dir}/${CMAKE_MATCH_2}.debug)
  list(APPEND rig_build_ids ${CMAKE_MATCH_1}${CMAKE_MATCH_2})
  file(MAKE_DIRECTORY ${debug_dir})
  rig_run(${CPACK_RIG_OBJCOPY} --only-keep-debug --compress-debug-sections ${file} ${debug_file})
  file(CHMOD ${debug_file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  rig_run(${CPACK_RIG_STRIP} --remove-section=.comment --remove-section=.note ${file})
  rig_run(${CPACK_RIG_OBJCOPY} --add-gnu-debuglink=${debug_file} ${file})
endforeach()
list(JOIN rig_build_ids " " rig_build_ids)
file(WRITE ${rig_debug_root}.build-ids "${rig_build_ids}")

# The libraries' fat LTO objects lose their intermediate code too: GCC's linker plugin
# would compile it in every program's link (even one without -flto), and it names the
# debug information stripped here. Each object keeps its machine code.
foreach(archive IN LISTS CPACK_RIG_ARCHIVES)
  rig_run(${CPACK_RIG_STRIP} --strip-debug --remove-section=.comment --remove-section=.note
          --remove-section=.gnu.lto_* --remove-section=.gnu.debuglto_* --strip-symbol=__gnu_lto_v1
          --strip-symbol=__gnu_lto_slim --enable-deterministic-archives ${rig_root}/${archive})
endforeach()

file(MAKE_DIRECTORY ${rig_root}/share/lintian/overrides)
file(COPY_FILE ${CPACK_RIG_LINTIAN_OVERRIDES} ${rig_root}/share/lintian/overrides/rig)
file(CHMOD ${rig_root}/share/lintian/overrides/rig PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
