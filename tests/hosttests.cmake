# qindex_add_host_test_programs(SUFFIX TOOLBOX_DIR)
#
# The two programs that load the built plug-ins NAME${SUFFIX} (.mexa64, or
# .mexw64 in the Windows build) into the stand-in host and call them:
#   host_tests    every case table, the failure-injection sweep, the slot
#                 guards and the host error path, over googletest; it loads
#                 from TOOLBOX_DIR, or from the folder the environment
#                 variable QINDEX_TOOLBOX_DIR names at run time;
#   standin_soak  the long run of mixed calls, given the folder.
# The caller links googletest (GTest::gtest_main) and the stand-in host
# (standin) and makes the programs depend on the plug-ins.
set(QINDEX_HOST_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})

function(qindex_add_host_test_programs suffix toolbox_dir)
    set(tests ${QINDEX_HOST_TESTS_DIR})
    add_executable(host_tests ${tests}/e2e/qindexTextRef_test.cpp ${tests}/e2e/textplugin_test.cpp
                              ${tests}/e2e/qindexText_test.cpp ${tests}/e2e/qindexNum_test.cpp
                              ${tests}/e2e/qgroupNum_test.cpp ${tests}/e2e/threads_test.cpp
                              ${tests}/e2e/qismember_test.cpp ${tests}/e2e/qunique_test.cpp
                              ${tests}/e2e/memorylimit_test.cpp)
    target_include_directories(host_tests PRIVATE ${tests}/cases ${tests}/support)
    target_compile_definitions(host_tests PRIVATE QINDEX_TOOLBOX_DIR="${toolbox_dir}"
                                                  QINDEX_PLUGIN_SUFFIX="${suffix}")
    target_link_libraries(host_tests PRIVATE standin GTest::gtest_main)

    add_executable(standin_soak ${tests}/soak/standin_soak.cpp)
    target_include_directories(standin_soak PRIVATE ${tests}/support ${tests}/cases
                                                    ${tests}/../common)
    target_compile_definitions(standin_soak PRIVATE QINDEX_PLUGIN_SUFFIX="${suffix}")
    target_link_libraries(standin_soak PRIVATE standin)
endfunction()
