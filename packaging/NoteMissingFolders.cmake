# Run at the start of an install: notes each install folder, and each folder above it up to
# the prefix, that does not exist yet, added to what an earlier install noted. Like the
# install's manifest it names them without DESTDIR.
set(made)
if(EXISTS "${trelmo_folders_made}")
    file(STRINGS "${trelmo_folders_made}" made)
endif()
foreach(folder IN LISTS trelmo_install_folders)
    set(path "${CMAKE_INSTALL_PREFIX}/${folder}")
    while(NOT path STREQUAL CMAKE_INSTALL_PREFIX AND NOT EXISTS "$ENV{DESTDIR}${path}")
        list(APPEND made "${path}")
        get_filename_component(path "${path}" DIRECTORY)
    endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" lines)
file(WRITE "${trelmo_folders_made}" "${lines}\n")
