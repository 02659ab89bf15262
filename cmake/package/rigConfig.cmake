# find_package(rig): rig::rig, the library, and rig::program, the library with the start-up
# that calls a program's rig::main. Under the DOS kit's toolchain (which sets RIG_DOS) they
# are the real-mode library; otherwise the Linux library over the emulated PC, whose link
# options carry the data segment's linker script.
if(RIG_DOS)
  set(rig_targets ${CMAKE_CURRENT_LIST_DIR}/rig-dos-targets.cmake)
else()
  set(rig_targets ${CMAKE_CURRENT_LIST_DIR}/rig-targets.cmake)
endif()
if(NOT EXISTS ${rig_targets})
  set(rig_FOUND FALSE)
  set(rig_NOT_FOUND_MESSAGE "this installation of rig has no ${rig_targets}")
  return()
endif()
include(${rig_targets})
unset(rig_targets)
