# Compiles a library or program as a Windows build would, for Windows with the cross-compiler
# COMPILER, against this system's Qt headers: there is no Qt for Windows here, but the Qt these
# files use is the same on every system. LINES sets the target's include folders, defines and
# sources, written at configure time; its files that serve every system (no _posix, _linux,
# _xcb, _macos, _win, _other or _none in the name) are compiled with WINDOWS_FILES. Windows
# builds of Qt programs define UNICODE; warnings are errors, as in the builds.
if(NOT COMPILER)
    message(FATAL_ERROR "No compiler for Windows: scripts/install-packages installs "
                        "g++-mingw-w64-x86-64-posix")
endif()
include("${LINES}")
set(files ${WINDOWS_FILES})
foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME)
    if(name MATCHES "\\.cpp$" AND NOT name MATCHES "_(posix|linux|xcb|macos|win|other|none)\\.cpp$"
       AND NOT source MATCHES "_autogen/")
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${folder}/${source}")
        endif()
        list(APPEND files "${source}")
    endif()
endforeach()
if(NOT files)
    message(FATAL_ERROR "No file to compile: the target's sources did not reach ${LINES}")
endif()

set(arguments -std=c++20 -fsyntax-only -DUNICODE -D_UNICODE -Wall -Wextra -Wshadow
              -Wnon-virtual-dtor -Woverloaded-virtual -Werror)
# Qt's headers are the system's, warned about as such; this system's C headers, which Qt Gui
# names for OpenGL, stay out: the cross-compiler has Windows' own.
list(REMOVE_ITEM folders /usr/include)
foreach(include IN LISTS folders)
    if(include MATCHES "^${SOURCE_DIR}/|^${BINARY_DIR}/")
        list(APPEND arguments -I${include})
    else()
        list(APPEND arguments -isystem ${include})
    endif()
endforeach()
foreach(define IN LISTS defines)
    if(define)
        list(APPEND arguments -D${define})
    endif()
endforeach()
execute_process(COMMAND ${COMPILER} ${arguments} ${files} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "These files do not compile for Windows")
endif()
list(LENGTH files count)
message(STATUS "${count} files compile for Windows")
