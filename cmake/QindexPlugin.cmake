# qindex_add_plugin(NAME)
#
# Builds one function's plug-in from FOLDER/NAME.cpp (the MEX entry point)
# and FOLDER/NAMEOct.cpp (the native Octave one), FOLDER being the function's
# folder in functions.txt, once for every host:
#   NAME.mexa64     the Linux host ABI, linked against the stand-in libmx.so
#                   and libmex.so (and so loadable by the real host);
#   NAME.mex        GNU Octave through its MEX interface, against Octave's own
#                   headers and libraries, from SOURCES;
#   NAME.oct        GNU Octave through its native C++ interface, from
#                   OCT_SOURCES (the Octave gateway, over the same core).
#                   Octave prefers it to NAME.mex in the same folder;
#   NAME.mexmaci64  where the profile has a bundle, macOS bundles for both
#   NAME.mexmaca64  of the Mac's architectures (x86-64, arm64), cross-built
#                   with clang and ld64.lld against our own stubs of the host
#                   libraries; bundle-no-release-query leaves
#                   mexfilerequiredapiversion out of both.
# All land in QINDEX_TOOLBOX_DIR. The targets are NAME_mexa64, NAME_mex,
# NAME_oct, NAME_mexmaci64 and NAME_mexmaca64. (NAME.mexw64, for Windows,
# comes from a build of its own: cmake/QindexWindows.cmake.)
#
# qindex_add_toolbox_binary(TARGET FILE)
#
# Puts FILE, which TARGET makes, in the one toolbox for every desktop host,
# the zip of toolbox-zip (toolbox/CMakeLists.txt): every build of a plug-in
# for a MATLAB host calls it. It appends to the global properties
# QINDEX_TOOLBOX_BINARIES (the files) and QINDEX_TOOLBOX_BINARY_TARGETS (the
# targets that make them).

set(QINDEX_TOOLBOX_DIR ${PROJECT_BINARY_DIR}/toolbox)

include(${CMAKE_CURRENT_LIST_DIR}/QindexFunctions.cmake)

function(qindex_add_toolbox_binary target file)
    set_property(GLOBAL APPEND PROPERTY QINDEX_TOOLBOX_BINARIES ${file})
    set_property(GLOBAL APPEND PROPERTY QINDEX_TOOLBOX_BINARY_TARGETS ${target})
endfunction()


# The macOS bundles are built whenever the cross tools are here, but not
# with the sanitizers nor in a cross build for another system (that one
# proves its own system alone). QINDEX_MACOS_SKIPPED says why the tests skip
# them where only the tools are missing.
find_program(QINDEX_CLANGXX NAMES clang++ clang++-14)
find_program(QINDEX_LD64 NAMES ld64.lld ld64.lld-14 PATHS /usr/lib/llvm-14/bin)
set(QINDEX_MACOS_SKIPPED "")
if(CMAKE_CROSSCOMPILING OR QINDEX_SANITIZED)
    set(QINDEX_MACOS OFF)
elseif(QINDEX_CLANGXX AND QINDEX_LD64)
    set(QINDEX_MACOS ON)
    set(QINDEX_MACOS_DIR ${PROJECT_SOURCE_DIR}/platform/macos)
else()
    set(QINDEX_MACOS OFF)
    set(QINDEX_MACOS_SKIPPED "clang++ and ld64.lld are needed for the macOS bundles")
    message(STATUS "macOS bundles: not built (clang++ and ld64.lld are needed)")
endif()

# The Mac's architectures: each one's bundle extension, clang target and
# oldest macOS. Apple silicon starts at macOS 11.
set(QINDEX_MACOS_ARCHS x86_64 arm64)
set(QINDEX_MACOS_x86_64_EXTENSION mexmaci64)
set(QINDEX_MACOS_x86_64_TARGET x86_64-apple-macos10.13)
set(QINDEX_MACOS_x86_64_VERSION 10.13)
set(QINDEX_MACOS_arm64_EXTENSION mexmaca64)
set(QINDEX_MACOS_arm64_TARGET arm64-apple-macos11)
set(QINDEX_MACOS_arm64_VERSION 11.0)

# NAME.mexmaci64 or NAME.mexmaca64 from the sources, for arch (x86_64 or
# arm64); with_release: whether it exports the release query. The linker is
# the last to write the bundle: on arm64 it signs it ad hoc, as macOS demands
# of every arm64 binary, and any later edit would break that signature.
function(qindex_add_macos_bundle name arch with_release)
    set(extension ${QINDEX_MACOS_${arch}_EXTENSION})
    set(version ${QINDEX_MACOS_${arch}_VERSION})
    set(dir ${PROJECT_BINARY_DIR}/macos/${arch}/${name})
    set(flags -target ${QINDEX_MACOS_${arch}_TARGET} -std=c++17 -O2 -Wall -Wextra -Wshadow
              -fno-exceptions -fno-rtti -nostdinc++ -nostdlibinc
              # No loop that stores zeros becomes a memset, which the x86-64
              # code generator would make a call of libSystem's __bzero: a
              # bundle clears memory with the bzero it names alone.
              -mllvm -disable-loop-idiom-memset
              -isystem ${QINDEX_MACOS_DIR}/include -isystem ${PROJECT_BINARY_DIR}/macos/include
              -I${PROJECT_SOURCE_DIR}/common -I${PROJECT_SOURCE_DIR}/${QINDEX_${name}_FOLDER}
              -DQINDEX_HOST_MACOS "-DQINDEX_FUNCTION=\"${name}\"")
    if(QINDEX_WERROR)
        list(APPEND flags -Werror)
    endif()
    set(exports _mexFunction)
    set(sources ${ARGN} ${PROJECT_SOURCE_DIR}/common/host/mexmemory.cpp ${PROJECT_SOURCE_DIR}/common/platform/threads.cpp)
    if(with_release)
        list(APPEND exports _mexfilerequiredapiversion)
        list(APPEND sources ${PROJECT_SOURCE_DIR}/common/host/mexapiversion.cpp)
    endif()
    string(REPLACE ";" "\n" export_lines "${exports}")
    file(WRITE ${dir}/exports.txt "${export_lines}\n")

    set(objects)
    foreach(source ${sources})
        get_filename_component(source ${source} ABSOLUTE ${PROJECT_SOURCE_DIR})
        get_filename_component(base ${source} NAME_WE)
        set(object ${dir}/${base}.o)
        add_custom_command(OUTPUT ${object}
            COMMAND ${QINDEX_CLANGXX} ${flags} -MD -MF ${object}.d -c ${source} -o ${object}
            DEPENDS ${source}
            DEPFILE ${object}.d
            COMMENT "Compiling ${base} for macOS on ${arch}"
            VERBATIM)
        list(APPEND objects ${object})
    endforeach()

    set(bundle ${QINDEX_TOOLBOX_DIR}/${name}.${extension})
    set(stubs ${QINDEX_MACOS_DIR}/libmx.tbd ${QINDEX_MACOS_DIR}/libmex.tbd
              ${QINDEX_MACOS_DIR}/libSystem.tbd)
    add_custom_command(OUTPUT ${bundle}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QINDEX_TOOLBOX_DIR}
        COMMAND ${QINDEX_LD64} -arch ${arch} -platform_version macos ${version} ${version} -bundle
                -o ${bundle} ${objects} ${stubs} -exported_symbols_list ${dir}/exports.txt
        DEPENDS ${objects} ${stubs}
        COMMENT "Linking ${name}.${extension}"
        VERBATIM)
    add_custom_target(${name}_${extension} ALL DEPENDS ${bundle})
    qindex_add_toolbox_binary(${name}_${extension} ${bundle})
endfunction()

function(qindex_plugin_common target name)
    target_compile_definitions(${target} PRIVATE QINDEX_FUNCTION="${name}")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/common
                                                 ${PROJECT_SOURCE_DIR}/${QINDEX_${name}_FOLDER})
    target_link_libraries(${target} PRIVATE Threads::Threads)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${name}
        LIBRARY_OUTPUT_DIRECTORY ${QINDEX_TOOLBOX_DIR})
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--as-needed)
endfunction()

function(qindex_add_plugin name)
    set(folder ${PROJECT_SOURCE_DIR}/${QINDEX_${name}_FOLDER})
    set(PLUGIN_SOURCES ${folder}/${name}.cpp)
    set(PLUGIN_OCT_SOURCES ${folder}/${name}Oct.cpp)
    # The tests find every plug-in with a macOS bundle here.
    if(NOT QINDEX_${name}_MACOS STREQUAL "none")
        set_property(GLOBAL APPEND PROPERTY QINDEX_MACOS_PLUGINS ${name})
    endif()

    set(mexa64 ${name}_mexa64)
    add_library(${mexa64} MODULE ${PLUGIN_SOURCES}
                ${PROJECT_SOURCE_DIR}/common/host/mexmemory.cpp
                ${PROJECT_SOURCE_DIR}/common/host/mexapiversion.cpp
                ${PROJECT_SOURCE_DIR}/common/platform/threads.cpp)
    qindex_plugin_common(${mexa64} ${name})
    target_compile_definitions(${mexa64} PRIVATE QINDEX_HOST_MEXA64
                               QINDEX_API_RELEASE=${QINDEX_${name}_LINUX_RELEASE}u)
    foreach(operation ${QINDEX_${name}_LINUX_PLAIN})
        target_compile_definitions(${mexa64} PRIVATE QINDEX_PLAIN_${operation})
    endforeach()
    # The host promises nothing to C++ runtime features, so the plug-in uses
    # none and carries the little of the runtime it needs.
    target_compile_options(${mexa64} PRIVATE -fno-exceptions -fno-rtti)
    target_link_libraries(${mexa64} PRIVATE mx mex)
    target_link_options(${mexa64} PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/mexa64.map)
    if(NOT QINDEX_SANITIZED)
        target_link_options(${mexa64} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
    # No run path: the host has its libmx and libmex loaded already.
    set_target_properties(${mexa64} PROPERTIES SUFFIX ".mexa64" SKIP_BUILD_RPATH TRUE
        LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/mexa64.map)
    # A cross build's .mexa64 proves the sources on another processor, and a
    # sanitized one needs the sanitizers' runtime: no MATLAB host loads either.
    if(NOT CMAKE_CROSSCOMPILING AND NOT QINDEX_SANITIZED)
        qindex_add_toolbox_binary(${mexa64} ${QINDEX_TOOLBOX_DIR}/${name}.mexa64)
    endif()

    if(QINDEX_OCTAVE)
        set(mex ${name}_mex)
        add_library(${mex} MODULE ${PLUGIN_SOURCES} ${PROJECT_SOURCE_DIR}/common/host/mexmemory.cpp
                    ${PROJECT_SOURCE_DIR}/common/platform/threads.cpp)
        qindex_plugin_common(${mex} ${name})
        target_compile_definitions(${mex} PRIVATE QINDEX_HOST_OCTAVE)
        target_include_directories(${mex} SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIRS})
        target_link_directories(${mex} PRIVATE ${OCTAVE_LIB_DIR})
        target_link_libraries(${mex} PRIVATE octinterp octave)
        target_link_options(${mex} PRIVATE
            -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/octave.map)
        set_target_properties(${mex} PROPERTIES SUFFIX ".mex"
            LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/octave.map)

        # Octave finds an .oct function by its installer G<NAME>, which
        # DEFUN_DLD defines; that is all the file exports.
        set(oct ${name}_oct)
        set(octmap ${CMAKE_CURRENT_BINARY_DIR}/${name}.oct.map)
        file(WRITE ${octmap}
             "/* Generated: an .oct plug-in exports its installer and nothing else. */\n"
             "{\n    global:\n        G${name};\n    local:\n        *;\n};\n")
        # Its help text is the one of the function's help file, so that help
        # prints the same whichever build Octave takes.
        set(helpdir ${CMAKE_CURRENT_BINARY_DIR}/help/${name})
        set(helpfile ${PROJECT_SOURCE_DIR}/toolbox/${name}.m)
        add_custom_command(OUTPUT ${helpdir}/${name}_help.h
            COMMAND ${CMAKE_COMMAND} -E make_directory ${helpdir}
            COMMAND sh ${PROJECT_SOURCE_DIR}/toolbox/helptext.sh ${helpfile} > ${helpdir}/${name}_help.h
            DEPENDS ${helpfile} ${PROJECT_SOURCE_DIR}/toolbox/helptext.sh
            COMMENT "Help text of ${name}.oct")
        add_library(${oct} MODULE ${PLUGIN_OCT_SOURCES} ${PROJECT_SOURCE_DIR}/common/host/octmemory.cpp
                    ${PROJECT_SOURCE_DIR}/common/platform/threads.cpp ${helpdir}/${name}_help.h)
        qindex_plugin_common(${oct} ${name})
        target_include_directories(${oct} PRIVATE ${helpdir})
        target_include_directories(${oct} SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIRS})
        target_link_directories(${oct} PRIVATE ${OCTAVE_LIB_DIR})
        target_link_libraries(${oct} PRIVATE octinterp octave)
        target_link_options(${oct} PRIVATE -Wl,-Bsymbolic -Wl,--version-script=${octmap})
        set_target_properties(${oct} PROPERTIES SUFFIX ".oct" LINK_DEPENDS ${octmap})
    endif()

    # The profile's macos column holds for both architectures.
    if(QINDEX_MACOS AND NOT QINDEX_${name}_MACOS STREQUAL "none")
        if(QINDEX_${name}_MACOS STREQUAL "bundle")
            set(with_release TRUE)
        else()
            set(with_release FALSE)
        endif()
        foreach(arch ${QINDEX_MACOS_ARCHS})
            qindex_add_macos_bundle(${name} ${arch} ${with_release} ${PLUGIN_SOURCES})
        endforeach()
    endif()
endfunction()
