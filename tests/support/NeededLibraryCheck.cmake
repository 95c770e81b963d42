# Fails when one of the programs in FILES (';'-separated) needs, at load time, a library whose
# name holds one of FORBID (';'-separated), itself or through any library it loads at start (the
# libraries of the build tree and of the system, and theirs): such a library is to be loaded when it
# is first used. The libraries loaded at start are the dynamic loader's own list (ldd); each is read
# for its NEEDED entries, so that the failure names the library that brings the forbidden one.
# Run with: cmake "-DFILES=a;b" "-DFORBID=libX;libY" -P NeededLibraryCheck.cmake
foreach(file IN LISTS FILES)
    execute_process(COMMAND ldd ${file} OUTPUT_VARIABLE loaded RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "ldd failed on ${file}")
    endif()
    if(loaded MATCHES "not found")
        message(FATAL_ERROR "${file} needs a library the loader does not find:\n${loaded}")
    endif()
    # "name => path (address)" lines; the loader itself and the vDSO have no "=>".
    string(REGEX MATCHALL "=> [^ \n]+" paths "${loaded}")
    set(objects ${file})
    foreach(path IN LISTS paths)
        string(REGEX REPLACE "^=> " "" path "${path}")
        list(APPEND objects ${path})
    endforeach()
    foreach(object IN LISTS objects)
        execute_process(COMMAND readelf -d ${object} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "readelf failed on ${object}")
        endif()
        foreach(lib IN LISTS FORBID)
            if(dynamic MATCHES "NEEDED[^\n]*${lib}")
                if(object STREQUAL file)
                    message(FATAL_ERROR "${file} needs ${lib} at load time")
                else()
                    message(FATAL_ERROR "${file} needs ${lib} at load time through ${object}")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()
