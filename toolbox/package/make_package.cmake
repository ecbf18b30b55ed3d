# Lays out the Octave package and packs it:
#   cmake -DSOURCE_DIR=... -DPACKAGE_DIR=... -DDESCRIPTION=... -DPLUGINS=a,b
#         -DSTAGE=... -DOUTPUT=.../qindex-VERSION.tar.gz -P make_package.cmake
#
# The tarball holds one folder, qindex-VERSION, with DESCRIPTION, COPYING and
# src/: the Makefile, functions.txt (the list of plug-ins the Makefile
# builds), helptext.sh, common/, one folder per plug-in with its sources, and
# help/ with the help files, which the Makefile places beside the binaries.
string(REPLACE "," ";" PLUGINS "${PLUGINS}")
get_filename_component(top ${OUTPUT} NAME)
string(REGEX REPLACE "\\.tar\\.gz$" "" top ${top})
set(root ${STAGE}/${top})

file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${root}/src/help)
file(COPY ${DESCRIPTION} ${PACKAGE_DIR}/COPYING DESTINATION ${root})
file(COPY ${PACKAGE_DIR}/Makefile ${SOURCE_DIR}/functions.txt ${SOURCE_DIR}/toolbox/helptext.sh
     DESTINATION ${root}/src)
foreach(folder common ${PLUGINS})
    file(COPY ${SOURCE_DIR}/${folder} DESTINATION ${root}/src)
endforeach()
foreach(plugin ${PLUGINS} Contents)
    file(COPY ${SOURCE_DIR}/toolbox/${plugin}.m DESTINATION ${root}/src/help)
endforeach()

file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUTPUT} ${top}
                WORKING_DIRECTORY ${STAGE}
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Packing ${OUTPUT} failed")
endif()
