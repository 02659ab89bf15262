# Two builds of the same commit give the same bytes, wherever the tree lies and whenever it
# is built (tests/build/reproducible-test.sh): no folder of the build in what it writes, the
# commit's time for every date, archives with fixed owners, modes and times.

# The commit's time, in seconds since 1970 (UTC): SOURCE_DATE_EPOCH where the caller sets
# it, else git's, else the file SOURCE_DATE_EPOCH that make dist writes into its tarball.
set(RIG_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT RIG_SOURCE_DATE_EPOCH AND EXISTS ${CMAKE_SOURCE_DIR}/.git)
  find_program(RIG_GIT git)
  if(RIG_GIT)
    execute_process(COMMAND ${RIG_GIT} log -1 --format=%ct WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                    OUTPUT_VARIABLE RIG_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT RIG_SOURCE_DATE_EPOCH AND EXISTS ${CMAKE_SOURCE_DIR}/SOURCE_DATE_EPOCH)
  file(STRINGS ${CMAKE_SOURCE_DIR}/SOURCE_DATE_EPOCH RIG_SOURCE_DATE_EPOCH LIMIT_COUNT 1)
endif()
if(NOT RIG_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  # A tree copied without its history: its top file's time, the same for each build of it.
  file(TIMESTAMP ${CMAKE_SOURCE_DIR}/CMakeLists.txt RIG_SOURCE_DATE_EPOCH "%s" UTC)
  message(STATUS "No commit time (no git, no SOURCE_DATE_EPOCH): dates are CMakeLists.txt's")
endif()

# rig_commit_date(VAR FORMAT): the commit's time in FORMAT (string(TIMESTAMP)'s), UTC.
function(rig_commit_date var format)
  set(caller "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} ${RIG_SOURCE_DATE_EPOCH})
  string(TIMESTAMP date "${format}" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${caller}")
  set(${var} ${date} PARENT_SCOPE)
endfunction()

# The build folder and the sources as the relative names "build" and "." in the debug
# information and __FILE__ (the later map wins, for a build folder inside the sources).
# Links take them too: LTO compiles there (the joins, rigerr's link) and writes the debug
# information of what it compiles. (GCC 12 keeps absolute names in an object's LTO data
# all the same: no LTO object is installed, hosted.cmake.)
set(RIG_PREFIX_MAPS -ffile-prefix-map=${CMAKE_BINARY_DIR}=build -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
add_compile_options(${RIG_PREFIX_MAPS})
add_link_options(${RIG_PREFIX_MAPS})

# Archives in ar's deterministic mode (owners 0, mode 644, time 0), which not every
# binutils makes the default.
foreach(lang CXX ASM)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qD <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "<CMAKE_RANLIB> -D <TARGET>")
endforeach()
