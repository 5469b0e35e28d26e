# Manual pages as man finds them: the page's version and date written in from the one place
# the build keeps them, then compressed with gzip -9n (no name, no time stamp), so that two
# builds of the same sources give the same file.
#
#   trelmo_add_manpage(SOURCE.1.in [FILTER TARGET])
#
# FILTER names a program of this build that writes the configured page to its second
# argument, adding what only the program's own tables know (trelmo-ctl's value ranges).
find_program(TRELMO_GZIP gzip REQUIRED)

function(trelmo_add_manpage source)
    cmake_parse_arguments(ARG "" "FILTER" "" ${ARGN})
    get_filename_component(page ${source} NAME_WLE)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${page})
    if(ARG_FILTER)
        configure_file(${source} ${out}.configured @ONLY)
        add_custom_command(OUTPUT ${out}
                           COMMAND ${ARG_FILTER} ${out}.configured ${out}
                           DEPENDS ${ARG_FILTER} ${out}.configured
                           COMMENT "Writing the manual page ${page}")
    else()
        configure_file(${source} ${out} @ONLY)
    endif()
    add_custom_command(OUTPUT ${out}.gz
                       COMMAND ${TRELMO_GZIP} -9nkf ${out}
                       DEPENDS ${out})
    add_custom_target(manpage-${page} ALL DEPENDS ${out}.gz)
    install(FILES ${out}.gz DESTINATION share/man/man1)
endfunction()
