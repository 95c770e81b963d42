# Fails when a built object other than the prompt functions' own refers, from its code, to a
# function that runs a nested event loop: a box's, a dialog's, a menu's or a file chooser's exec or
# static getter, an event loop, processEvents, sendPostedEvents. It reads the objects' relocations
# (objdump -r -C), so no spelling in the source (an alias, a helper, a macro) escapes it; references
# from vtables (a dialog class's own table holds QDialog::exec) are no calls and are not counted.
# A virtual call through a pointer names no symbol: the test build's run-time guard covers it.
#   OBJECTS_FILE  a file holding the ';'-separated object paths
#   ALLOWED       ';'-separated regular expressions of object paths let through (the prompt functions)
#   OBJDUMP       the objdump program
# Run with: cmake -DOBJECTS_FILE=objs.txt "-DALLOWED=/WidgetPrompt\\.cpp\\.o$" -DOBJDUMP=objdump -P PromptLoopCheck.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${OBJECTS_FILE} objects)
string(STRIP "${objects}" objects)
list(REMOVE_DUPLICATES objects)
list(LENGTH objects count)
if(count EQUAL 0)
    message(FATAL_ERROR "no objects to check")
endif()
set(loops
    "QDialog::exec\\("
    "QMessageBox::(exec|information|warning|critical|question|about|aboutQt)\\("
    "QMenu::exec\\("
    "QEventLoop::(exec|processEvents)\\("
    "QCoreApplication::(processEvents|sendPostedEvents)\\("
    "QAbstractEventDispatcher::processEvents\\("
    "QFileDialog::get[A-Za-z]*\\("
    "QInputDialog::get[A-Za-z]*\\("
    "QColorDialog::getColor\\("
    "QFontDialog::getFont\\("
    "QDrag::exec\\("
    "QProgressDialog::(exec|setValue)\\("
    "QTest::qWait")
list(JOIN loops "|" pattern)
# One objdump over every object; awk keeps the code sections' references to a loop function.
set(script "/file format/ { obj = $1; sub(/:$/, \"\", obj); next }
/^RELOCATION RECORDS FOR/ { code = ($0 ~ /\\[\\.text/); next }
code && $0 ~ /${pattern}/ { sym = $0; sub(/^[0-9a-f]+ +[A-Z0-9_]+ +/, \"\", sym); print obj \"|\" sym }")
execute_process(COMMAND ${OBJDUMP} -r -C ${objects}
                COMMAND awk "${script}"
                OUTPUT_VARIABLE hits RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed (${rc}): ${err}")
endif()
string(REPLACE "\n" ";" hits "${hits}")
set(found "")
foreach(hit IN LISTS hits)
    if(hit STREQUAL "")
        continue()
    endif()
    string(REGEX REPLACE "\\|.*" "" object "${hit}")
    set(allowed FALSE)
    foreach(a IN LISTS ALLOWED)
        if(object MATCHES "${a}")
            set(allowed TRUE)
        endif()
    endforeach()
    if(NOT allowed)
        string(REPLACE "|" ": " hit "${hit}")
        string(APPEND found "\n  ${hit}")
    endif()
endforeach()
if(found)
    message(FATAL_ERROR "nested event loops outside the prompt functions (open them through platform/ui/WidgetPrompt.h):${found}")
endif()
message(STATUS "${count} objects: no nested event loop outside the prompt functions")
