# Read by cpack once per generator: the .deb goes under /usr, the tar.gz is the bare tree.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-deb.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-dbgsym.cmake)
else()
  set(CPACK_PACKAGING_INSTALL_PREFIX /)
endif()
