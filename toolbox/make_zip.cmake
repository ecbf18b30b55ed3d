# Packs the one toolbox for every desktop host:
#   cmake -DFILES=LIST -DSOURCES=SOURCELIST -DSOURCE_DIR=ROOT -DFOLDER=qindex
#         -DSTAGE=... -DOUTPUT=...zip -P make_zip.cmake
#
# LIST is a file of paths, one a line: every binary built for a MATLAB host,
# the help files and the build script. The zip holds one folder, FOLDER, with
# all of them side by side (a file of a folder named private in FOLDER/private),
# so that addpath of that folder serves every desktop; SOURCELIST names the sources by their paths below ROOT, which go
# to FOLDER/src with those paths, for the build script.
file(STRINGS ${FILES} files)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/${FOLDER})
foreach(file ${files})
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "The toolbox zip needs ${file}, which is not built")
    endif()
    # A file of a folder named private goes to FOLDER/private, where the
    # functions of FOLDER find it.
    get_filename_component(parent ${file} DIRECTORY)
    get_filename_component(parent ${parent} NAME)
    if(parent STREQUAL "private")
        file(COPY ${file} DESTINATION ${STAGE}/${FOLDER}/private)
    else()
        file(COPY ${file} DESTINATION ${STAGE}/${FOLDER})
    endif()
endforeach()
file(STRINGS ${SOURCES} sources)
foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    file(COPY ${SOURCE_DIR}/${source} DESTINATION ${STAGE}/${FOLDER}/src/${folder})
endforeach()

file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip ${FOLDER}
                WORKING_DIRECTORY ${STAGE}
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Packing ${OUTPUT} failed")
endif()
