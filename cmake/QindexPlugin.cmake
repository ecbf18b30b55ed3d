# qindex_add_plugin(NAME SOURCES src... OCT_SOURCES src...)
#
# Builds one plug-in from its gateway and core sources, once for every host:
#   NAME.mexa64  the Linux host ABI, linked against the stand-in libmx.so and
#                libmex.so (and so loadable by the real host);
#   NAME.mex     GNU Octave through its MEX interface, against Octave's own
#                headers and libraries, from SOURCES;
#   NAME.oct     GNU Octave through its native C++ interface, from OCT_SOURCES
#                (the Octave gateway, over the same core). Octave prefers it
#                to NAME.mex in the same folder.
# All land in QINDEX_TOOLBOX_DIR. The targets are NAME_mexa64, NAME_mex and
# NAME_oct.

set(QINDEX_TOOLBOX_DIR ${PROJECT_BINARY_DIR}/toolbox)

function(qindex_plugin_common target name)
    string(TOUPPER ${name} upper)
    target_compile_definitions(${target} PRIVATE QINDEX_PLUGIN_${upper} QINDEX_FUNCTION="${name}")
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/common
                                                 ${PROJECT_SOURCE_DIR}/${name}
                                                 ${UTHASH_INCLUDE_DIR})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${name}
        LIBRARY_OUTPUT_DIRECTORY ${QINDEX_TOOLBOX_DIR})
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--as-needed)
endfunction()

function(qindex_add_plugin name)
    cmake_parse_arguments(PLUGIN "" "" "SOURCES;OCT_SOURCES" ${ARGN})

    set(mexa64 ${name}_mexa64)
    add_library(${mexa64} MODULE ${PLUGIN_SOURCES}
                ${PROJECT_SOURCE_DIR}/common/hostmemory.cpp
                ${PROJECT_SOURCE_DIR}/common/mexapiversion.cpp)
    qindex_plugin_common(${mexa64} ${name})
    target_compile_definitions(${mexa64} PRIVATE QINDEX_HOST_MEXA64)
    # The host promises nothing to C++ runtime features, so the plug-in uses
    # none and carries the little of the runtime it needs.
    target_compile_options(${mexa64} PRIVATE -fno-exceptions -fno-rtti)
    target_link_libraries(${mexa64} PRIVATE mx mex)
    target_link_options(${mexa64} PRIVATE
        -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/mexa64.map)
    if(NOT QINDEX_SANITIZE)
        target_link_options(${mexa64} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
    # No run path: the host has its libmx and libmex loaded already.
    set_target_properties(${mexa64} PROPERTIES SUFFIX ".mexa64" SKIP_BUILD_RPATH TRUE
        LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/mexa64.map)

    if(QINDEX_OCTAVE)
        set(mex ${name}_mex)
        add_library(${mex} MODULE ${PLUGIN_SOURCES} ${PROJECT_SOURCE_DIR}/common/hostmemory.cpp)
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
        add_library(${oct} MODULE ${PLUGIN_OCT_SOURCES} ${PROJECT_SOURCE_DIR}/common/octmemory.cpp)
        qindex_plugin_common(${oct} ${name})
        target_include_directories(${oct} SYSTEM PRIVATE ${OCTAVE_INCLUDE_DIRS})
        target_link_directories(${oct} PRIVATE ${OCTAVE_LIB_DIR})
        target_link_libraries(${oct} PRIVATE octinterp octave)
        target_link_options(${oct} PRIVATE -Wl,-Bsymbolic -Wl,--version-script=${octmap})
        set_target_properties(${oct} PROPERTIES SUFFIX ".oct" LINK_DEPENDS ${octmap})
    endif()
endfunction()
