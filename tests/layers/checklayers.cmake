# Fails when Qt SerialPort reaches a layer that must compile without it: its include folder or
# its define on the layer's compile lines, or a folder of the serial library's implementation
# (IMPLEMENTATION: the local port's and the network port's) there (COMPILE_LINES: one file a
# layer, written at configure time from the targets' own include folders and defines, those of
# everything they link included), or an include of Qt SerialPort in one of the layer's files
# (FOLDERS).
# Fails too when a program reaches the implementation's own headers: a folder of it on a
# program's compile lines (PROGRAM_LINES), or an include of one of its headers other than the
# public ones (PUBLIC) in a program's files (PROGRAM_FOLDERS).
set(found "")
foreach(lines IN LISTS COMPILE_LINES)
    file(READ "${lines}" text)
    get_filename_component(layer "${lines}" NAME_WE)
    string(REPLACE ";" "\n" text "${text}")
    string(REGEX MATCHALL "[^\n]*(QtSerialPort|QT_SERIALPORT_LIB)[^\n]*" hits "${text}")
    foreach(folder IN LISTS IMPLEMENTATION)
        string(FIND "${text}" "${folder}" implementation)
        if(NOT implementation EQUAL -1)
            list(APPEND hits "${folder}")
        endif()
    endforeach()
    foreach(hit IN LISTS hits)
        string(APPEND found "${layer} compiles with ${hit}\n")
    endforeach()
    # A file that cannot tell would let every layer pass.
    if(NOT text MATCHES "QtCore")
        string(APPEND found "${lines} names no QtCore folder: not the layer's compile lines\n")
    endif()
endforeach()

# Notes in found each include of a name that matches pattern in the .h and .cpp files of the
# folders, and a folder without either, which would let everything pass.
function(find_includes pattern)
    foreach(folder IN LISTS ARGN)
        file(GLOB files "${folder}/*.h" "${folder}/*.cpp")
        if(NOT files)
            string(APPEND found "${folder} holds no source file\n")
        endif()
        foreach(file IN LISTS files)
            file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${pattern})")
            foreach(line IN LISTS includes)
                string(APPEND found "${file}: ${line}\n")
            endforeach()
        endforeach()
    endforeach()
    set(found "${found}" PARENT_SCOPE)
endfunction()

# Fails with what was found, else says what passed.
function(conclude failure passed)
    if(found)
        message(FATAL_ERROR "${failure}:\n${found}")
    endif()
    message(STATUS "${passed}")
endfunction()

find_includes("QtSerialPort|QSerialPort" ${FOLDERS})
list(LENGTH COMPILE_LINES layers)
list(LENGTH FOLDERS folders)
conclude("Qt SerialPort reaches a layer that must do without it"
         "${layers} layers and ${folders} folders without Qt SerialPort")

foreach(lines IN LISTS PROGRAM_LINES)
    file(READ "${lines}" text)
    get_filename_component(program "${lines}" NAME_WE)
    foreach(folder IN LISTS IMPLEMENTATION)
        string(FIND "${text}" "${folder};" implementation)
        if(NOT implementation EQUAL -1)
            string(APPEND found "${program} compiles with ${folder}\n")
        endif()
    endforeach()
endforeach()

set(internal "")
foreach(folder IN LISTS IMPLEMENTATION)
    file(GLOB headers RELATIVE "${folder}" "${folder}/*.h")
    list(APPEND internal ${headers})
endforeach()
list(REMOVE_ITEM internal ${PUBLIC})
if(NOT internal)
    string(APPEND found "the implementation's folders hold no header of their own\n")
endif()
string(REPLACE "." "\\." names "${internal}")
string(REPLACE ";" "|" names "${names}")
find_includes("(${names})[>\"]" ${PROGRAM_FOLDERS})
list(LENGTH internal headers)
list(LENGTH PROGRAM_FOLDERS folders)
conclude("A program reaches the serial library's own headers"
         "${headers} headers of the serial library kept from ${folders} program folders")
