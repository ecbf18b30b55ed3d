# qindex_add_plugin(NAME SOURCES src...)
#
# Builds one plug-in from its gateway and core sources, once for every host:
#   NAME.mexa64  the Linux host ABI, linked against the stand-in libmx.so and
#                libmex.so (and so loadable by the real host);
#   NAME.mex     GNU Octave, against Octave's own headers and libraries.
# Both land in QINDEX_TOOLBOX_DIR. The targets are NAME_mexa64 and NAME_mex.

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
    cmake_parse_arguments(PLUGIN "" "" "SOURCES" ${ARGN})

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
    endif()
endfunction()
