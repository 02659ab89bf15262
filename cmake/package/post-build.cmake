# Run by cpack once it has written each package (CPACK_POST_BUILD_SCRIPTS). CMake 3.25's
# generators date every member by SOURCE_DATE_EPOCH (cpack-per-generator.cmake sets it);
# what they leave to the machine is made fixed here.

# The tar.gz's members come in readdir's order, owned by whoever runs cpack: the same
# members are written again sorted by name and owned by root, gzip's header without a name
# or a time.
function(rig_sorted_tgz package)
  set(tree ${package}.members)
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  execute_process(COMMAND tar -xpzf ${package} -C ${tree} COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND tar -tzf ${package} COMMAND env LC_ALL=C sort OUTPUT_FILE ${tree}.list
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND tar -C ${tree} -cf - --format=gnu --no-recursion --owner=root:0 --group=root:0
                          --mtime=@${CPACK_RIG_SOURCE_DATE_EPOCH} -T ${tree}.list
                  COMMAND gzip -9n OUTPUT_FILE ${package}.sorted COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME ${package}.sorted ${package})
  file(REMOVE_RECURSE ${tree} ${tree}.list)
endfunction()

# A .deb's own members (debian-binary, control.tar.gz, data.tar.gz) carry the umask's
# modes in their ar headers: 644 in each, written over the header's mode field.
function(rig_deb_member_modes deb)
  file(SIZE ${deb} size)
  set(offset 8)  # past "!<arch>\n"
  while(offset LESS size)
    file(READ ${deb} header OFFSET ${offset} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    math(EXPR mode_at "${offset} + 40")
    execute_process(COMMAND sh -c "printf '100644  ' | dd of='${deb}' bs=1 seek=${mode_at} conv=notrunc status=none"
                    COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR offset "${offset} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    rig_sorted_tgz(${package})
  elseif(package MATCHES "\\.d?deb$")
    rig_deb_member_modes(${package})
  endif()
endforeach()
