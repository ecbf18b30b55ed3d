# qindex_read_functions(MANIFEST)
#
# Reads the toolbox's list of functions (functions.txt) into QINDEX_FUNCTIONS,
# each function's folder of sources into QINDEX_<NAME>_FOLDER (relative to
# the source root), and its ABI profile into QINDEX_<NAME>_LINUX_RELEASE,
# QINDEX_<NAME>_LINUX_PLAIN (a list) and QINDEX_<NAME>_MACOS. Writes the
# names, one a line, to functions.list in the build folder, for the checks
# that compare every other list with this one.

function(qindex_read_functions manifest)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
    file(STRINGS ${manifest} lines)
    set(functions)
    foreach(line ${lines})
        if(line MATCHES "^[ \t]*(#|$)")
            continue()
        endif()
        string(REGEX REPLACE "[ \t]+" ";" words "${line}")
        list(LENGTH words count)
        if(NOT count EQUAL 5)
            message(FATAL_ERROR "functions.txt: a function line has five columns: ${line}")
        endif()
        list(GET words 0 name)
        list(GET words 1 folder)
        list(GET words 2 release)
        list(GET words 3 plain)
        list(GET words 4 macos)
        if(NOT macos MATCHES "^(bundle|bundle-no-release-query|none)$")
            message(FATAL_ERROR "functions.txt: ${name}: macos is bundle, bundle-no-release-query or none")
        endif()
        if(plain STREQUAL "-")
            set(plain "")
        else()
            string(REPLACE "," ";" plain "${plain}")
        endif()
        list(APPEND functions ${name})
        set(QINDEX_${name}_FOLDER ${folder} PARENT_SCOPE)
        set(QINDEX_${name}_LINUX_RELEASE ${release} PARENT_SCOPE)
        set(QINDEX_${name}_LINUX_PLAIN "${plain}" PARENT_SCOPE)
        set(QINDEX_${name}_MACOS ${macos} PARENT_SCOPE)
    endforeach()
    set(QINDEX_FUNCTIONS ${functions} PARENT_SCOPE)
    # For the scripts and tests that check every list against this one;
    # written only when it changes, so that a test reading it while another
    # test's build configures again never finds it half written.
    string(REPLACE ";" "\n" names "${functions}")
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/functions.list CONTENT "${names}\n" @ONLY)
endfunction()
