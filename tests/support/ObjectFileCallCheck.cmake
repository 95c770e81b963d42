# Fails when a product object file calls the file system past the file layer's fault seam: the
# undefined symbols of every object file the build made under the product folders are read (nm),
# and a reference to a file-system entry point of the C library, of std::filesystem, of the C++
# file streams or of Qt's file classes fails the check, whatever the source's spelling (a macro, an
# alias, a using-directive, a call through a header all end in the same symbol). The seam's own
# objects and the few stated in ALLOW_FILE are let through, each for the reason given there.
#
# BUILD     the build tree
# FOLDERS   ';'-separated product folders of the build tree searched for object files
# ALLOW_FILE lines "object | symbol regex | reason" (object relative to BUILD, without the
#           CMakeFiles part: "platform/FileFaults.cpp.o"; neither holds a blank); '#' starts a
#           comment line
# OBJECTS   instead of FOLDERS: these object files only (the planted test)
# EXPECT    with OBJECTS: ';'-separated symbols each of which must be reported; the check then
#           passes when all of them are and fails when one is missed
# Run with: cmake -DBUILD=b "-DFOLDERS=a;b" -DALLOW_FILE=f -P ObjectFileCallCheck.cmake
cmake_minimum_required(VERSION 3.25)

# The C library's calls that reach a file or a folder by name or by descriptor.
set(libc "open|open64|openat|openat64|creat|creat64|fopen|fopen64|freopen|freopen64|fdopen"
         "|stat|stat64|lstat|lstat64|fstat|fstat64|fstatat|fstatat64|statx|__xstat|__lxstat|__fxstat"
         "|__fxstatat|__xstat64|__lxstat64|__fxstat64|access|faccessat|euidaccess|eaccess"
         "|unlink|unlinkat|rename|renameat|renameat2|remove|mkdir|mkdirat|rmdir"
         "|opendir|fdopendir|readdir|readdir64|readdir_r|scandir|scandir64|scandirat|nftw|ftw|glob"
         "|utimensat|futimens|utimes|utime|lutimes|futimes|ftruncate|ftruncate64|truncate|truncate64"
         "|pread|pread64|pwrite|pwrite64|preadv|pwritev|preadv2|pwritev2|popen|tmpfile|tmpfile64"
         "|mkstemp|mkstemp64|mkstemps|mkostemp|mkostemps|mkdtemp|tmpnam|tempnam"
         "|chmod|fchmod|fchmodat|chown|fchown|lchown|fchownat|link|linkat|symlink|symlinkat"
         "|readlink|readlinkat|realpath|flock|lockf|fsync|fdatasync|sync_file_range|statvfs|statvfs64"
         "|fstatvfs|statfs|fstatfs|fallocate|posix_fallocate|copy_file_range|sendfile|mknod|mkfifo"
         "|name_to_handle_at|open_by_handle_at|inotify_add_watch|getxattr|setxattr")
string(JOIN "" libc ${libc})
# std::filesystem's operations on the disk (a path's own manipulation, current_path and absolute
# touch nothing), the C++ file streams, and Qt's file classes.
set(cxx "std::filesystem::(__cxx11::)?(status|symlink_status|file_size|directory_iterator"
        "|recursive_directory_iterator|create_director|create_symlink|create_hard_link|remove"
        "|rename|copy|last_write_time|permissions|canonical|weakly_canonical|space|resize_file"
        "|read_symlink|equivalent|hard_link_count|is_empty|temp_directory_path)"
        "|std::(__cxx11::)?basic_(i|o)?fstream|std::(__cxx11::)?basic_filebuf|std::__basic_file"
        "|^Q(File|Dir|FileInfo|SaveFile|TemporaryFile|TemporaryDir|DirIterator|LockFile|FileDevice"
        "|FileSystemWatcher|StorageInfo|Settings|FileSystemModel|ImageWriter|ImageReader)::")
string(JOIN "" cxx ${cxx})
set(forbidden "^(${libc})(@.*)?$|${cxx}")

set(allowed_objects "")
set(allowed_symbols "")
if(ALLOW_FILE)
    file(STRINGS ${ALLOW_FILE} allow_lines)
    foreach(line IN LISTS allow_lines)
        if(line MATCHES "^[ \t]*#" OR line MATCHES "^[ \t]*$")
            continue()
        endif()
        if(NOT line MATCHES "^([^ ]+) \\| ([^ ]+) \\| (.+)$")
            message(FATAL_ERROR "allow-list line without object, symbols and reason: ${line}")
        endif()
        list(APPEND allowed_objects "${CMAKE_MATCH_1}")
        list(APPEND allowed_symbols "${CMAKE_MATCH_2}")
    endforeach()
endif()

if(OBJECTS)
    set(objects ${OBJECTS})
else()
    set(objects "")
    foreach(folder IN LISTS FOLDERS)
        file(GLOB_RECURSE found ${BUILD}/${folder}/*.o)
        list(APPEND objects ${found})
    endforeach()
endif()
list(LENGTH objects count)
if(count EQUAL 0)
    message(FATAL_ERROR "no object files found")
endif()

set(report "")
set(reported "")
foreach(object IN LISTS objects)
    string(REPLACE "${BUILD}/" "" shown "${object}")
    string(REGEX REPLACE "CMakeFiles/[^/]+\\.dir/" "" shown "${shown}")
    execute_process(COMMAND nm -C --undefined-only ${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "nm failed on ${object}")
    endif()
    # Brackets and semicolons of demangled names would split or join CMake's list items.
    string(REPLACE ";" "<semicolon>" symbols "${symbols}")
    string(REPLACE "[" "<" symbols "${symbols}")
    string(REPLACE "]" ">" symbols "${symbols}")
    string(REPLACE "\n" ";" lines "${symbols}")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*U[ \t]+" "" symbol "${line}")
        if(symbol STREQUAL "" OR NOT symbol MATCHES "${forbidden}")
            continue()
        endif()
        set(let_through FALSE)
        set(i 0)
        foreach(allowed_object IN LISTS allowed_objects)
            list(GET allowed_symbols ${i} allowed_regex)
            math(EXPR i "${i} + 1")
            if(shown STREQUAL allowed_object AND symbol MATCHES "${allowed_regex}")
                set(let_through TRUE)
                break()
            endif()
        endforeach()
        if(NOT let_through)
            string(APPEND report "\n${shown}: ${symbol}")
            list(APPEND reported "${symbol}")
        endif()
    endforeach()
endforeach()

if(EXPECT)
    # The planted calls: each must have been caught.
    set(missed "")
    foreach(wanted IN LISTS EXPECT)
        set(caught FALSE)
        foreach(symbol IN LISTS reported)
            string(FIND "${symbol}" "${wanted}" at)
            if(at EQUAL 0)
                set(caught TRUE)
            endif()
        endforeach()
        if(NOT caught)
            string(APPEND missed " ${wanted}")
        endif()
    endforeach()
    if(missed)
        message(FATAL_ERROR "planted file calls not caught:${missed}\nreported:${report}")
    endif()
    message(STATUS "every planted file call caught:${report}")
    return()
endif()
if(report)
    message(FATAL_ERROR "file-system calls past the fault seam:${report}")
endif()
message(STATUS "${count} object files, no file-system call past the fault seam")
