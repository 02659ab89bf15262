# The Linux target: librig over the emulated PC, the rigerr command, tests, fuzz targets
# and benchmarks.
file(GLOB_RECURSE RIG_EMULATED_SOURCES CONFIGURE_DEPENDS src/platform/emulated/*.cpp)
list(FILTER RIG_EMULATED_SOURCES EXCLUDE REGEX "/(board/main|os/command_allocations|dos/run)\\.cpp$")

# Every piece of the emulated PC has a portable form. A processor may have forms of its own
# where a benchmark shows they pay (src/platform/emulated/arch/NAME: its headers under
# arch/, which the shared code includes, and its sources); `portable` has none but the
# choice of the portable forms. The hosted tests run the shared tables over both.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(rig_arch_default x86_64)
else()
  set(rig_arch_default portable)
endif()
set(RIG_ARCH_FORMS ${rig_arch_default} CACHE STRING "The emulated PC's forms of pieces for this processor: x86_64 or portable")
set_property(CACHE RIG_ARCH_FORMS PROPERTY STRINGS x86_64 portable)
set(RIG_ARCH_DIR ${CMAKE_SOURCE_DIR}/src/platform/emulated/arch/${RIG_ARCH_FORMS})
if(NOT IS_DIRECTORY ${RIG_ARCH_DIR}/arch)
  message(FATAL_ERROR "RIG_ARCH_FORMS=${RIG_ARCH_FORMS}: no forms in ${RIG_ARCH_DIR}")
endif()
# Its headers included as "rig/arch/NAME.h", from an include root of their own (rig/ of
# the build's root is src/ itself).
set(RIG_ARCH_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/include-arch)
file(MAKE_DIRECTORY ${RIG_ARCH_INCLUDE_ROOT}/rig)
file(CREATE_LINK ${RIG_ARCH_DIR}/arch ${RIG_ARCH_INCLUDE_ROOT}/rig/arch SYMBOLIC)
list(FILTER RIG_EMULATED_SOURCES EXCLUDE REGEX "/platform/emulated/arch/")
file(GLOB RIG_ARCH_SOURCES CONFIGURE_DEPENDS ${RIG_ARCH_DIR}/*.cpp)
list(APPEND RIG_EMULATED_SOURCES ${RIG_ARCH_SOURCES})

set(RIG_HOSTED_FLAGS -fno-exceptions -fno-rtti)
if(RIG_SANITIZE)
  set(RIG_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${RIG_SANITIZERS})
  add_link_options(${RIG_SANITIZERS})
endif()
if(RIG_FUZZ)
  # clang warns of a section attribute on a redeclared variable (char_class), and honours it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Optimised builds link interprocedurally: the register block's raise flattens into the
# service it calls, and a constant format text into its caller. The archives hold no LTO
# data (the joins below end it; rig_program is built without), so a program that links
# librig without -flto links all the same.
option(RIG_LTO "Interprocedural optimisation of the optimised Linux builds" ON)
if(RIG_LTO AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT RIG_SANITIZE
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  set(RIG_LTO_ON ON)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" RIG_CONFIG)
  add_compile_options(-flto=auto -ffat-lto-objects)
  add_link_options(-flto=auto)
  set(CMAKE_AR ${CMAKE_CXX_COMPILER_AR})
  set(CMAKE_RANLIB ${CMAKE_CXX_COMPILER_RANLIB})
endif()

# rig_near_object(NAME SOURCES...): the system's sources compiled and joined into one object,
# NAME.o, whose statics and constant texts all lie in the data segment's sections, by
# construction (cmake/near-object.ld). rig_host_object(NAME SOURCES...): the emulated PC's
# sources joined the same way without the script, none of their data near. The join checks
# both (cmake/near-object.sh): whatever its name, a static of the system outside the data
# segment, or of the PC inside it, fails the build.
# A section for each variable lets a sanitizer's records stay out of the data segment. One
# thread of control runs the system, so its statics need no guard against another. It
# throws nothing, so it needs no unwind tables: a program maps fewer pages of its file.
set(RIG_SYSTEM_FLAGS -fdata-sections -fno-threadsafe-statics -fno-asynchronous-unwind-tables -fno-unwind-tables)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Inline statics as ordinary weak symbols, which the joined object can make its own.
  list(APPEND RIG_SYSTEM_FLAGS -fno-gnu-unique)
  if(RIG_SANITIZE)
    # GCC's records of instrumented globals are read-only texts among the system's own, and
    # would not leave the data segment room; the fuzz targets (clang) keep the system's
    # globals instrumented.
    list(APPEND RIG_SYSTEM_FLAGS --param=asan-globals=0)
  endif()
endif()
# GNU ld, the target's own where it is a cross build (Debian names it after the
# architecture): the join without LTO, and the test of the join's check, link with it.
set(rig_ld_names ld.bfd ld)
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  set(rig_ld_names ${CMAKE_LIBRARY_ARCHITECTURE}-ld.bfd ${CMAKE_LIBRARY_ARCHITECTURE}-ld)
endif()
find_program(RIG_GNU_LD NAMES ${rig_ld_names} REQUIRED)
if(RIG_LTO_ON)
  # The optimiser's last step runs here, over each joined object alone: the program's link
  # then finds ordinary code and data in it, whatever options it is built with. In a
  # relocatable link GCC takes every default-visibility function for one the final link
  # may replace and inlines none across files; hidden ones it inlines (the static
  # program's link still finds them all: visibility only limits a shared object's exports).
  list(APPEND RIG_SYSTEM_FLAGS -fvisibility=hidden)
  separate_arguments(rig_opt NATIVE_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${RIG_CONFIG}}")
  set(RIG_JOIN ${CMAKE_CXX_COMPILER} ${rig_opt} -fPIC -flto=auto -flinker-output=nolto-rel ${RIG_PREFIX_MAPS} ${RIG_HOSTED_FLAGS}
      ${RIG_SYSTEM_FLAGS} -r -nostdlib -Wl,--force-group-allocation)
  set(RIG_NEAR_SCRIPT -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/near-object.ld)
else()
  # GNU ld: it can dissolve section groups in a relocatable link.
  set(RIG_JOIN ${RIG_GNU_LD} -r --force-group-allocation)
  set(RIG_NEAR_SCRIPT -T ${CMAKE_SOURCE_DIR}/cmake/near-object.ld)
endif()

# librig's objects are position-independent in every configuration, so that a program may
# link it into a shared library as into a PIE or a static program. Its functions are not
# meant to be replaced by another object's, so the compiler may inline them as in a program.
set(RIG_PIC_FLAGS $<$<CXX_COMPILER_ID:GNU>:-fno-semantic-interposition>)

function(rig_joined_object name kind)
  add_library(${name}_parts OBJECT ${ARGN})
  set_target_properties(${name}_parts PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${name}_parts PRIVATE ${RIG_PIC_FLAGS})
  target_include_directories(${name}_parts PRIVATE ${RIG_INCLUDE_ROOT} ${RIG_ARCH_INCLUDE_ROOT})
  set(options ${RIG_WARNINGS} ${RIG_HOSTED_FLAGS} ${RIG_SYSTEM_FLAGS})
  target_compile_options(${name}_parts PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${options}>")
  set(joined ${CMAKE_BINARY_DIR}/${name}.o)
  if(kind STREQUAL "near")
    set(script ${RIG_NEAR_SCRIPT})
    # Its constant texts lie in the data segment as linked (platform/near.h).
    target_compile_definitions(${name}_parts PRIVATE RIG_NEAR_OBJECT)
  else()
    set(script)
  endif()
  add_custom_command(OUTPUT ${joined}
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/near-object.sh ${kind} ${joined} ${CMAKE_NM} ${CMAKE_OBJCOPY} ${CMAKE_READELF}
            ${RIG_JOIN} ${script} $<TARGET_OBJECTS:${name}_parts>
    DEPENDS ${name}_parts $<TARGET_OBJECTS:${name}_parts> ${CMAKE_SOURCE_DIR}/cmake/near-object.ld
            ${CMAKE_SOURCE_DIR}/cmake/near-object.sh
    COMMAND_EXPAND_LISTS VERBATIM
    COMMENT "Joining ${name}.o (${kind} data)")
  set_source_files_properties(${joined} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${name}_OBJECT ${joined} PARENT_SCOPE)
endfunction()

function(rig_near_object name)
  rig_joined_object(${name} near ${ARGN})
  set(${name}_OBJECT ${${name}_OBJECT} PARENT_SCOPE)
endfunction()

function(rig_host_object name)
  rig_joined_object(${name} host ${ARGN})
  set(${name}_OBJECT ${${name}_OBJECT} PARENT_SCOPE)
endfunction()

# librig: the system, and the emulated PC beneath it, each joined into one object. The
# start-up, which calls the program's main, and running a program from it are objects of
# their own: a program that only boots the PC and calls the library needs no main.
set(RIG_START_SOURCES ${RIG_SYSTEM_SOURCES})
list(FILTER RIG_START_SOURCES INCLUDE REGEX "/runtime/(startup|entry)\\.cpp$")
list(FILTER RIG_SYSTEM_SOURCES EXCLUDE REGEX "/runtime/(startup|entry)\\.cpp$")
# The line reader's scan on a cache line of its own: its speed does not depend on how much
# code the join happens to place before it (a twentieth of read_text_line's, measured).
set_source_files_properties(src/dos/text_line.cpp PROPERTIES COMPILE_OPTIONS -falign-functions=64)
rig_near_object(rig_system ${RIG_SYSTEM_SOURCES})
rig_host_object(rig_pc ${RIG_EMULATED_SOURCES})
rig_near_object(rig_start ${RIG_START_SOURCES})
rig_host_object(rig_run src/platform/emulated/dos/run.cpp)
add_library(rig STATIC ${rig_system_OBJECT} ${rig_pc_OBJECT} ${rig_start_OBJECT} ${rig_run_OBJECT})
set_target_properties(rig PROPERTIES LINKER_LANGUAGE CXX)
target_include_directories(rig PUBLIC $<BUILD_INTERFACE:${RIG_INCLUDE_ROOT}> $<BUILD_INTERFACE:${RIG_ARCH_INCLUDE_ROOT}>)
target_compile_options(rig PRIVATE ${RIG_WARNINGS} ${RIG_HOSTED_FLAGS})
# Every program that links librig needs its data segment window.
target_link_options(rig INTERFACE $<BUILD_INTERFACE:-Wl,-T,${CMAKE_SOURCE_DIR}/cmake/near-window.ld>
                    $<INSTALL_INTERFACE:-Wl,-T,$<INSTALL_PREFIX>/${CMAKE_INSTALL_LIBDIR}/rig/near-window.ld>)
set_target_properties(rig PROPERTIES OUTPUT_NAME rig)

# librig with the host's main: a new emulated PC, the program run from its start-up. A
# program that defines rig::main links it, as rigerr does, and is one source with its DOS
# build.
# Outside LTO, as the joined objects are: GCC 12 writes the absolute names of the source
# and of the build folder into an object's LTO data, whatever the prefix maps, and the
# archive would differ with the folder it was built in (tests/build/reproducible-test.sh).
add_library(rig_program STATIC src/platform/emulated/board/main.cpp)
target_link_libraries(rig_program PUBLIC rig)
target_compile_options(rig_program PRIVATE ${RIG_WARNINGS} ${RIG_HOSTED_FLAGS} ${RIG_PIC_FLAGS} $<$<BOOL:${RIG_LTO_ON}>:-fno-lto>)
set_target_properties(rig rig_program PROPERTIES POSITION_INDEPENDENT_CODE ON)

rig_near_object(rigerr_main src/report/main.cpp)
add_executable(rigerr ${rigerr_main_OBJECT})
set_target_properties(rigerr PROPERTIES LINKER_LANGUAGE CXX)
target_link_libraries(rigerr PRIVATE rig_program)
# A static command starts without the dynamic loader's work, which would cost more than
# the whole report; the sanitizers need their shared run-time.
if(NOT RIG_SANITIZE AND NOT RIG_FUZZ)
  # The sections nothing reaches left out: fewer of the command's pages are read in and
  # mapped at each run (its peak resident memory is measured beside a static C program's).
  target_link_options(rigerr PRIVATE -static -Wl,--gc-sections)
  # The C library's allocations on host pages of their own, not on its start-up heap;
  # outside LTO, since the C library's own objects, linked after it, call them.
  target_sources(rigerr PRIVATE src/platform/emulated/os/command_allocations.cpp)
  set_source_files_properties(src/platform/emulated/os/command_allocations.cpp PROPERTIES COMPILE_OPTIONS "-fno-lto")
  target_compile_options(rigerr PRIVATE ${RIG_WARNINGS} ${RIG_HOSTED_FLAGS})
endif()

# The task manager and the host description: their logic joined like the system (a test
# runs them as programs in the emulated PC), and hostinfo, the host description over a new
# emulated PC.
rig_near_object(rig_tools tools/taskmgr/task_manager.cpp tools/hostinfo/host_info.cpp)
rig_near_object(hostinfo_main tools/hostinfo/main.cpp)
add_executable(hostinfo ${hostinfo_main_OBJECT} ${rig_tools_OBJECT} src/platform/emulated/board/main.cpp)
target_link_libraries(hostinfo PRIVATE rig)
target_compile_options(hostinfo PRIVATE ${RIG_WARNINGS} ${RIG_HOSTED_FLAGS})

if(RIG_TESTS AND NOT RIG_FUZZ)
  enable_testing()
  add_subdirectory(tests/hosted)
endif()

if(RIG_FUZZ)
  enable_testing()  # here, at the top level, so that ctest in the build folder sees the smokes
  add_subdirectory(fuzz)
endif()

if(RIG_BENCH)
  add_subdirectory(bench)
endif()
