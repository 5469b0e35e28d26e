# Run by cpack on the programs and modules it is about to package. Their debug information
# goes into files of their own beside the package, in the tree where gdb looks for them
# (debug/usr/lib/debug/usr/bin/PROGRAM.debug, and the same for the modules: copy debug/usr
# into /usr to use them); the programs and modules are then stripped as Debian's own
# packaging strips them, the compilers' notes (.comment) included, and keep a link to their
# debug file.
find_program(objcopy NAMES objcopy REQUIRED)
foreach(folder IN ITEMS bin ${CPACK_TRELMO_MODULE_FOLDER})
    set(debug_dir ${CPACK_PACKAGE_DIRECTORY}/debug/usr/lib/debug/usr/${folder})
    file(MAKE_DIRECTORY ${debug_dir})
    file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/${folder}/*)
    foreach(program IN LISTS programs)
        get_filename_component(name ${program} NAME)
        set(debug_file ${debug_dir}/${name}.debug)
        foreach(step "--only-keep-debug;${program};${debug_file}"
                     "--strip-unneeded;--remove-section=.comment;--remove-section=.note;${program}"
                     "--add-gnu-debuglink=${debug_file};${program}")
            execute_process(COMMAND ${objcopy} ${step} RESULT_VARIABLE result ERROR_VARIABLE error)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR "objcopy ${step}: ${error}")
            endif()
        endforeach()
    endforeach()
endforeach()
