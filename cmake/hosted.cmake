# The Linux target: librig over the emulated PC, the rigerr command, tests, fuzz targets
# and benchmarks.
file(GLOB RIG_EMULATED_SOURCES CONFIGURE_DEPENDS src/platform/emulated/*.cpp)
list(FILTER RIG_EMULATED_SOURCES EXCLUDE REGEX "/host_main\\.cpp$")

set(RIG_HOSTED_FLAGS -fno-exceptions -fno-rtti -fdata-sections)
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
# service it calls, and a constant format text into its caller. The archive keeps fat
# objects, so a program that links librig without -flto links all the same.
option(RIG_LTO "Interprocedural optimisation of the optimised Linux builds" ON)
if(RIG_LTO AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT RIG_SANITIZE
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
  add_compile_options(-flto=auto -ffat-lto-objects)
  add_link_options(-flto=auto)
  set(CMAKE_AR ${CMAKE_CXX_COMPILER_AR})
  set(CMAKE_RANLIB ${CMAKE_CXX_COMPILER_RANLIB})
endif()

# The system, freestanding apart from what the emulated PC brings.
add_library(rig STATIC ${RIG_SYSTEM_SOURCES} ${RIG_EMULATED_SOURCES})
target_include_directories(rig PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/src>)
target_compile_options(rig PRIVATE ${RIG_WARNINGS} ${RIG_HOSTED_FLAGS})
# Every program that links librig needs its data segment window.
# -fdata-sections also on the link, where an interprocedural build lays its sections out
# anew: the window collects the near literals by their sections' names.
target_link_options(rig INTERFACE -fdata-sections -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/near-window.ld)
set_target_properties(rig PROPERTIES OUTPUT_NAME rig)

if(EXISTS ${CMAKE_SOURCE_DIR}/src/report/main.cpp)
  add_executable(rigerr src/report/main.cpp src/platform/emulated/host_main.cpp)
  target_link_libraries(rigerr PRIVATE rig)
  target_compile_options(rigerr PRIVATE ${RIG_WARNINGS} ${RIG_HOSTED_FLAGS})
endif()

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

# Installed: the library, its headers under include/rig (included as "dos/handles.h" and so
# on, with include/rig on the include path) and the data segment's linker script.
include(GNUInstallDirs)
install(TARGETS rig ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY src/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/rig
        FILES_MATCHING PATTERN "*.h" PATTERN "realmode" EXCLUDE)
install(FILES cmake/near-window.ld DESTINATION ${CMAKE_INSTALL_LIBDIR}/rig)
if(TARGET rigerr)
  install(TARGETS rigerr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
