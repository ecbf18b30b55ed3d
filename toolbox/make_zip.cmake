# Packs the one toolbox for every desktop host:
#   cmake -DFILES=LIST -DFOLDER=qindex -DSTAGE=... -DOUTPUT=...zip -P make_zip.cmake
#
# LIST is a file of paths, one a line: every binary built for a MATLAB host
# and the help files. The zip holds one folder, FOLDER, with all of them side
# by side, so that addpath of that folder serves every desktop.
file(STRINGS ${FILES} files)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/${FOLDER})
foreach(file ${files})
    if(NOT EXISTS ${file})
        message(FATAL_ERROR "The toolbox zip needs ${file}, which is not built")
    endif()
    file(COPY ${file} DESTINATION ${STAGE}/${FOLDER})
endforeach()

file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip ${FOLDER}
                WORKING_DIRECTORY ${STAGE}
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "Packing ${OUTPUT} failed")
endif()
