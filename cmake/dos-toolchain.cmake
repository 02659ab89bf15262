# Real-mode DOS programs from the host g++: 16-bit code for a 386, linked by GNU ld with
# our linker script, which also lays down the MZ header. The same file builds this project's
# DOS programs and, installed with the DOS kit, a user's own: an executable target NAME
# becomes NAME.EXE (and NAME.EXE.elf, the linked image with its symbols).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(RIG_DOS ON)

# The host's g++ where it makes 16-bit code (an x86 host); else an x86 cross compiler, as
# Debian ships for other hosts (g++-i686-linux-gnu on arm64), with its own binutils: the
# host's may not know 32-bit x86 objects. RIG_DOS_TOOL_PREFIX names one (i686-linux-gnu-).
if(NOT DEFINED RIG_DOS_TOOL_PREFIX)
  execute_process(COMMAND g++ -m16 -march=i386 -ffreestanding -fsyntax-only -x c++ /dev/null
                  RESULT_VARIABLE rig_host_m16 OUTPUT_QUIET ERROR_QUIET)
  set(RIG_DOS_TOOL_PREFIX "")
  if(NOT rig_host_m16 EQUAL 0)
    find_program(rig_cross_cxx i686-linux-gnu-g++ NO_CACHE)
    if(NOT rig_cross_cxx)
      message(FATAL_ERROR "The DOS build needs a g++ that makes 16-bit x86 code (-m16): this host's "
                          "cannot; install an x86 cross compiler (Debian: g++-i686-linux-gnu)")
    endif()
    set(RIG_DOS_TOOL_PREFIX i686-linux-gnu-)
  endif()
endif()
set(CMAKE_CXX_COMPILER ${RIG_DOS_TOOL_PREFIX}g++)
set(CMAKE_ASM_COMPILER ${RIG_DOS_TOOL_PREFIX}gcc)
set(CMAKE_LINKER ${RIG_DOS_TOOL_PREFIX}ld)
set(RIG_DOS_OBJCOPY ${RIG_DOS_TOOL_PREFIX}objcopy)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(RIG_DOS_FLAGS "-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections \
-fno-stack-protector -mno-red-zone -DRIG_REALMODE")
set(CMAKE_CXX_FLAGS_INIT "${RIG_DOS_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "")
set(CMAKE_CXX_FLAGS_DEBUG_INIT "")

set(CMAKE_EXECUTABLE_SUFFIX_CXX .EXE)
# Two commands, as a list: each generator runs them in turn (Makefiles without a shell).
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_LINKER> -m elf_i386 -T ${CMAKE_CURRENT_LIST_DIR}/dos.ld -nostdlib --gc-sections --no-warn-rwx-segments <OBJECTS> -o <TARGET>.elf <LINK_LIBRARIES>"
    "${RIG_DOS_OBJCOPY} -O binary <TARGET>.elf <TARGET>")

# The installed kit lies in PREFIX/lib/rig/dos: find_package(rig) then finds the real-mode
# library beside this file with no further hint.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../../cmake/rig/rigConfig.cmake)
  get_filename_component(RIG_KIT_PREFIX ${CMAKE_CURRENT_LIST_DIR}/../../.. ABSOLUTE)
  list(APPEND CMAKE_PREFIX_PATH ${RIG_KIT_PREFIX})
endif()
