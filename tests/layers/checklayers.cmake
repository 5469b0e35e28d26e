# Fails when Qt SerialPort reaches a layer that must compile without it: its include folder or
# its define on the layer's compile lines, or a folder of the serial library's implementation
# (IMPLEMENTATION: the local port's and the network port's) there (COMPILE_LINES: one file a
# layer, written at configure time from the targets' own include folders and defines, those of
# everything they link included), or an include of Qt SerialPort in one of the layer's files
# (FOLDERS).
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

foreach(folder IN LISTS FOLDERS)
    file(GLOB files "${folder}/*.h" "${folder}/*.cpp")
    if(NOT files)
        string(APPEND found "${folder} holds no source file\n")
    endif()
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](QtSerialPort|QSerialPort)")
        foreach(line IN LISTS includes)
            string(APPEND found "${file}: ${line}\n")
        endforeach()
    endforeach()
endforeach()

if(found)
    message(FATAL_ERROR "Qt SerialPort reaches a layer that must do without it:\n${found}")
endif()
list(LENGTH COMPILE_LINES layers)
list(LENGTH FOLDERS folders)
message(STATUS "${layers} layers and ${folders} folders without Qt SerialPort")
