# Run by cpack once the tree is installed in its staging folder (CPACK_PRE_BUILD_SCRIPTS),
# after the .deb's own steps: the folders made there have the umask's modes (the install
# asks for 755, and mkdir takes the umask off), which the packages would take in. They are
# made 755. cpack-dbgsym.cmake does the same for rig-dbgsym's tree.
function(rig_folders_755 root)
  file(GLOB_RECURSE staged LIST_DIRECTORIES true ${root}/*)
  foreach(path IN ITEMS ${root} LISTS staged)
    if(IS_DIRECTORY ${path} AND NOT IS_SYMLINK ${path})
      file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                   WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
endfunction()

if(NOT RIG_FOLDERS_755_ONLY)
  rig_folders_755(${CPACK_TEMPORARY_DIRECTORY})
endif()
