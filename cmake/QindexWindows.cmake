# The Windows x64 build, made whenever mingw-w64 is found (the set-up command
# installs it): every function's NAME.mexw64 in QINDEX_TOOLBOX_DIR, and the
# stand-in host for Windows with the programs that load the plug-ins into it,
# in QINDEX_WINDOWS_BIN. It is a build of platform/windows of its own, in
# build/windows, with the cross compiler (cmake/mingw-w64.cmake), run as a
# step of this one; the list of functions is the one read from functions.txt.
# It adds about a minute of compiling on 2 cores, googletest and
# host_tests.exe most of it; the test runs under wine take a few seconds.
#
# Sets QINDEX_WINDOWS (whether the build is made), QINDEX_WINDOWS_BIN,
# QINDEX_MINGW_OBJDUMP (for the checks of the plug-ins as files), and
# QINDEX_WINE with QINDEX_WINE_ENVIRONMENT (to run the programs; empty where
# wine is not found) for the tests.
find_program(QINDEX_MINGW_CXX NAMES x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++)
find_program(QINDEX_MINGW_DLLTOOL NAMES x86_64-w64-mingw32-dlltool)
find_program(QINDEX_MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump)
# Debian's googletest sources, which the Windows build compiles for itself.
find_path(QINDEX_GTEST_SOURCE_DIR CMakeLists.txt PATHS /usr/src/googletest/googletest NO_DEFAULT_PATH)
# wine64 itself where it is installed apart, so that no 32-bit wine is looked for.
find_program(QINDEX_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(QINDEX_WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine)

set(QINDEX_WINDOWS_BIN ${PROJECT_BINARY_DIR}/windows/bin)
if(QINDEX_MINGW_CXX AND QINDEX_MINGW_DLLTOOL AND QINDEX_GTEST_SOURCE_DIR AND NOT QINDEX_SANITIZED)
    set(QINDEX_WINDOWS ON)
else()
    set(QINDEX_WINDOWS OFF)
    message(STATUS "Windows plug-ins: not built (x86_64-w64-mingw32-g++, its dlltool and "
                   "googletest's sources are needed)")
endif()

if(QINDEX_WINDOWS)
    include(ExternalProject)
    set(mexw64_files)
    foreach(function ${QINDEX_FUNCTIONS})
        list(APPEND mexw64_files ${QINDEX_TOOLBOX_DIR}/${function}.mexw64)
    endforeach()
    ExternalProject_Add(qindex_windows
        SOURCE_DIR ${PROJECT_SOURCE_DIR}/platform/windows
        BINARY_DIR ${PROJECT_BINARY_DIR}/windows
        CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
        CMAKE_CACHE_ARGS
            -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
            -DQINDEX_SOURCE_DIR:PATH=${PROJECT_SOURCE_DIR}
            -DQINDEX_TOOLBOX_DIR:PATH=${QINDEX_TOOLBOX_DIR}
            -DQINDEX_GTEST_SOURCE_DIR:PATH=${QINDEX_GTEST_SOURCE_DIR}
            -DQINDEX_WERROR:BOOL=${QINDEX_WERROR}
        INSTALL_COMMAND ""
        # The Windows build knows its own dependencies: run it every time.
        BUILD_ALWAYS TRUE
        BUILD_BYPRODUCTS ${mexw64_files} ${QINDEX_WINDOWS_BIN}/host_tests.exe
                         ${QINDEX_WINDOWS_BIN}/standin_soak.exe)
    foreach(file ${mexw64_files})
        qindex_add_toolbox_binary(qindex_windows ${file})
    endforeach()
endif()

# What every run under wine shares: a prefix of the build's own, no console
# noise, no display, and no offer to install .NET or a browser engine.
if(QINDEX_WINE AND QINDEX_WINESERVER)
    set(QINDEX_WINE_ENVIRONMENT WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix WINEDEBUG=-all
        DISPLAY= WINEDLLOVERRIDES=mscoree,mshtml=)
else()
    set(QINDEX_WINE "")
    set(QINDEX_WINE_ENVIRONMENT "")
endif()
