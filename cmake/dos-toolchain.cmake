# Real-mode DOS programs from the host g++: 16-bit code for a 386, linked by GNU ld with
# our linker script, which also lays down the MZ header.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(RIG_DOS ON)

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
set(CMAKE_LINKER ld)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(RIG_DOS_FLAGS "-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections \
-fno-stack-protector -mno-red-zone -DRIG_REALMODE")
set(CMAKE_CXX_FLAGS_INIT "${RIG_DOS_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "")
set(CMAKE_CXX_FLAGS_DEBUG_INIT "")

set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_LINKER> -m elf_i386 -T ${CMAKE_CURRENT_LIST_DIR}/dos.ld -nostdlib --gc-sections --no-warn-rwx-segments <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
