# The real DOS target: librig for real mode and the programs that run inside DOS.
file(GLOB RIG_REALMODE_SOURCES CONFIGURE_DEPENDS src/platform/realmode/*.cpp src/platform/realmode/*.S)

add_library(rig_dos STATIC ${RIG_SYSTEM_SOURCES} ${RIG_REALMODE_SOURCES})
target_include_directories(rig_dos PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/src>)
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

  enable_testing()
  add_test(NAME dos_leg
           COMMAND ${CMAKE_SOURCE_DIR}/tests/dos/run-dosbox.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/tests/dos)
  set_tests_properties(dos_leg PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
