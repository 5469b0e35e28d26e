# The folders under the install prefix that trelmo-radio installs into, and the uninstall that
# takes away what the install put in place: the files that install_manifest.txt lists, then
# each of these folders (and the folders above them) that the install had to make, once it
# is empty. Folders that were there before stay, and so does anything others put into them.
#
# Included before any install rule of the project, so that the first rule of the install can
# note which folders are missing before anything is installed.
set(TRELMO_INSTALL_FOLDERS bin share/applications share/metainfo share/man/man1
    share/doc/trelmo-radio share/icons/hicolor/scalable/apps share/dbus-1/interfaces
    share/lintian/overrides ${TRELMO_MODULE_FOLDER})
foreach(size IN LISTS TRELMO_ICON_SIZES)
    list(APPEND TRELMO_INSTALL_FOLDERS share/icons/hicolor/${size}x${size}/apps)
endforeach()
set(TRELMO_FOLDERS_MADE ${CMAKE_BINARY_DIR}/install_folders.txt)

install(CODE "set(trelmo_install_folders \"${TRELMO_INSTALL_FOLDERS}\")
set(trelmo_folders_made \"${TRELMO_FOLDERS_MADE}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/NoteMissingFolders.cmake\")")

# The last rule of the install: a file outside these folders would stay behind.
function(trelmo_check_install_folders)
    install(CODE "include(\"${CMAKE_CURRENT_FUNCTION_LIST_DIR}/CheckInstallFolders.cmake\")")
endfunction()

add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -DFOLDERS=${TRELMO_FOLDERS_MADE} -P ${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake
    COMMENT "Removing what the install put in place")
