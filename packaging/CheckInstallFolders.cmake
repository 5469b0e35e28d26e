# Run at the end of an install: every file installed lies in one of the install folders, so
# that the uninstall can take its folder away again.
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    get_filename_component(folder "${file}" DIRECTORY)
    file(RELATIVE_PATH folder "${CMAKE_INSTALL_PREFIX}" "${folder}")
    list(FIND trelmo_install_folders "${folder}" known)
    if(known EQUAL -1)
        message(FATAL_ERROR "${file}: its folder is not listed in packaging/InstallFolders.cmake")
    endif()
endforeach()
