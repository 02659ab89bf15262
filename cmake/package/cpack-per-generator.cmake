# Read by cpack once per generator: the .deb goes under /usr, the tar.gz is the bare tree.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # The .deb's own steps, then the fixed modes of every package (cpack.cmake).
  list(PREPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-deb.cmake)
  list(PREPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-dbgsym.cmake)
else()
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
endif()

# Missing, the packages would lack the kit and RIGERR.EXE.
if(NOT EXISTS "${CPACK_RIG_DOS_BUILD_DIR}/cmake_install.cmake" OR NOT EXISTS "${CPACK_RIG_DOS_BUILD_DIR}/RIGERR.EXE")
  message(FATAL_ERROR "No DOS build in ${CPACK_RIG_DOS_BUILD_DIR}: build it first (make dos)")
endif()
# The packages' dates are the commit's.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_RIG_SOURCE_DATE_EPOCH})
