# Run by cpack once the tree is installed in its staging folder (CPACK_PRE_BUILD_SCRIPTS):
# the folders the install made there have the umask's modes (the install asks for 755, and
# mkdir takes the umask off), which both packages would take in. They are made 755.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(path IN LISTS staged)
  if(IS_DIRECTORY ${path} AND NOT IS_SYMLINK ${path})
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                 WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
