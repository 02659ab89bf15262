# Read by ctest after the tests of the hosted suite's `fallbacks:` run were discovered
# (CMakeLists.txt): each of them gets every setting of run_settings.cpp at once, after a
# first that names the run (run_settings_test.cpp checks that the rest came with it).
foreach(test IN LISTS rig_fallbacks_tests)
  set_tests_properties("${test}" PROPERTIES ENVIRONMENT
                       "RIG_TEST_FALLBACKS=all;RIG_TEST_PATHS=walk;RIG_TEST_PIPES=hold;RIG_TEST_NEWS=signals;RIG_TEST_RAISE=block")
endforeach()
