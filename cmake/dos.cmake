# The real DOS target: librig for real mode and the programs that run inside DOS.
file(GLOB RIG_REALMODE_SOURCES CONFIGURE_DEPENDS src/platform/realmode/*.cpp src/platform/realmode/*.S)

add_library(rig_dos STATIC ${RIG_SYSTEM_SOURCES} ${RIG_REALMODE_SOURCES})
target_include_directories(rig_dos PUBLIC $<BUILD_INTERFACE:${RIG_INCLUDE_ROOT}>)
target_compile_options(rig_dos PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${RIG_WARNINGS}>)

# rig_dos_program(NAME FILE sources...): an MZ program FILE (for example RUNNER.EXE), in the
# build folder's top. The toolchain's link writes the MZ program itself.
function(rig_dos_program name file)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE rig_dos)
  target_compile_options(${name} PRIVATE ${RIG_WARNINGS})
  get_filename_component(base ${file} NAME_WE)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${base} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
                                           LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/dos.ld)
endfunction()

rig_dos_program(redirect REDIR.EXE tools/redirect/redirect.cpp tools/redirect/exec.S)
rig_dos_program(rigerr RIGERR.EXE src/report/main.cpp)
rig_dos_program(taskmgr TASKMGR.EXE tools/taskmgr/main.cpp tools/taskmgr/task_manager.cpp)
rig_dos_program(hostinfo HOSTINFO.EXE tools/hostinfo/main.cpp tools/hostinfo/host_info.cpp)

if(RIG_TESTS)
  file(GLOB RIG_CASE_SOURCES CONFIGURE_DEPENDS tests/cases/*.cpp)
  # With TASKMGR's logic, whose wait a shared table runs.
  rig_dos_program(runner RUNNER.EXE tests/dos/runner.cpp tests/dos/routines.cpp tests/dos/routines.S ${RIG_CASE_SOURCES}
                  tools/taskmgr/task_manager.cpp)
  target_include_directories(runner PRIVATE tests tools)
  rig_dos_program(probe PROBE.EXE tests/dos/probe.cpp)
  rig_dos_program(exits EXITS.EXE tests/dos/exits.cpp tests/cases/exit_words.cpp)
  target_include_directories(exits PRIVATE tests)

  # REDIR86.COM: REDIR.EXE's work in 8086 code, for the tests of the processor check, where
  # our C++ programs refuse to run. A .COM: one segment, loaded at offset 100h.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/REDIR86.COM
    COMMAND ${CMAKE_ASM_COMPILER} -m16 -c ${CMAKE_SOURCE_DIR}/tests/dos/redir86.S -o redir86.o
    COMMAND ${CMAKE_LINKER} -m elf_i386 -Ttext 0x100 -e _start --oformat binary -o REDIR86.COM redir86.o
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/dos/redir86.S
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
  add_custom_target(redir86 ALL DEPENDS ${CMAKE_BINARY_DIR}/REDIR86.COM)

  enable_testing()
  set(RIG_DOS_LEG ${CMAKE_SOURCE_DIR}/tests/dos)
  # The DOS leg on Debian's DOSBox 0.74.
  add_test(NAME dos_leg COMMAND ${RIG_DOS_LEG}/run-dosbox.sh ${CMAKE_BINARY_DIR} ${RIG_DOS_LEG})
  set_tests_properties(dos_leg PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)

  # The same leg on DOSBox-X (WebAssembly, under node) at four DOS versions, and the
  # processor check on three CPUs (the DOS version of each a machine of its time), each a
  # test of its own so that they run at once. The npm package is installed first, once.
  set(RIG_DOSBOX_X_DIR ${CMAKE_BINARY_DIR}/dosbox-x)
  add_test(NAME dosbox_x_setup COMMAND ${RIG_DOS_LEG}/dosbox-x/install.sh ${RIG_DOSBOX_X_DIR})
  set_tests_properties(dosbox_x_setup PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 FIXTURES_SETUP dosbox_x)
  set(RIG_DOSBOX_X_ENVIRONMENT RIG_DOS_ENGINE=dosbox-x RIG_DOSBOX_X_MODULES=${RIG_DOSBOX_X_DIR}/node_modules)
  foreach(version 2.11 3.30 5.00 6.22)
    add_test(NAME dosbox_x_dos_${version} COMMAND ${RIG_DOS_LEG}/run-dosbox.sh ${CMAKE_BINARY_DIR} ${RIG_DOS_LEG})
    set_tests_properties(dosbox_x_dos_${version} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
      FIXTURES_REQUIRED dosbox_x ENVIRONMENT "${RIG_DOSBOX_X_ENVIRONMENT};RIG_DOS_VERSION=${version}")
  endforeach()
  foreach(cpu_version 8086:2.11 286:3.30 386:5.00)
    string(REPLACE ":" ";" cpu_version ${cpu_version})
    list(GET cpu_version 0 cpu)
    list(GET cpu_version 1 version)
    add_test(NAME dosbox_x_cpu_${cpu} COMMAND ${RIG_DOS_LEG}/cpu-refusal.sh ${CMAKE_BINARY_DIR} ${RIG_DOS_LEG})
    set_tests_properties(dosbox_x_cpu_${cpu} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 FIXTURES_REQUIRED dosbox_x
      ENVIRONMENT "${RIG_DOSBOX_X_ENVIRONMENT};RIG_DOS_VERSION=${version};RIG_DOS_CPU=${cpu}")
  endforeach()
endif()
