# Read by ctest after the tests of the hosted suite's `fallbacks:` run were discovered
# (CMakeLists.txt): each of them gets every setting of run_settings.cpp at once.
foreach(test IN LISTS rig_fallbacks_tests)
  set_tests_properties("${test}" PROPERTIES ENVIRONMENT
                       "RIG_TEST_PATHS=walk;RIG_TEST_PIPES=hold;RIG_TEST_NEWS=signals;RIG_TEST_RAISE=block")
endforeach()
