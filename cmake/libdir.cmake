# The Linux library and its pkg-config files in Debian's multiarch folder (the compiler's
# triplet: lib/x86_64-linux-gnu) under every prefix, not only /usr as GNUInstallDirs
# would: the .deb and the tar.gz are one tree, and a cross build's pkg-config finds them
# for the architecture they serve. -DCMAKE_INSTALL_LIBDIR=... still chooses.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT RIG_DOS)
  set(rig_multiarch lib/${CMAKE_LIBRARY_ARCHITECTURE})
  # A build folder configured before this holds GNUInstallDirs' "lib": moved once.
  if(NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR}
     OR (NOT DEFINED CACHE{RIG_MULTIARCH_LIBDIR} AND DEFINED CACHE{_GNUInstallDirs_LAST_CMAKE_INSTALL_PREFIX}
         AND "$CACHE{CMAKE_INSTALL_LIBDIR}" STREQUAL "lib"))
    set(CMAKE_INSTALL_LIBDIR ${rig_multiarch} CACHE PATH "Object code libraries (${rig_multiarch})" FORCE)
  endif()
  set(RIG_MULTIARCH_LIBDIR ON CACHE INTERNAL "CMAKE_INSTALL_LIBDIR has had its multiarch default")
  set(rig_libdir_before "$CACHE{CMAKE_INSTALL_LIBDIR}")
endif()
include(GNUInstallDirs)
# GNUInstallDirs gives its own default back when the prefix changes from /usr.
if(rig_libdir_before STREQUAL "${rig_multiarch}" AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  set_property(CACHE CMAKE_INSTALL_LIBDIR PROPERTY VALUE ${rig_multiarch})
  set(CMAKE_INSTALL_LIBDIR ${rig_multiarch})
  set(CMAKE_INSTALL_FULL_LIBDIR ${CMAKE_INSTALL_PREFIX}/${rig_multiarch})
endif()
