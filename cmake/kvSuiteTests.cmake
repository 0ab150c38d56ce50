# One ctest test per GoogleTest suite: the program runs once for each suite, with a filter on the suite's
# name, rather than once for each of its tests. The ctest name is the suite's filter and its number of tests
# ("xfEditControl.* (18 tests)"), and a failure's output names the test that failed.
#
#   kv_suite_tests(<target> LABELS <label>... [ENVIRONMENT <entry>...] [COST_FACTOR <n>])
#
# The suites are read from the program when ctest starts (the list is kept beside the program and read again
# only when the program is newer than it). A suite's cost is its number of tests times the factor, so the
# longest suites start first on a build that has no timings of its own yet.
set(_KV_SUITE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/kvSuiteTestsAdd.cmake)

function(kv_suite_tests target)
  cmake_parse_arguments(_kv "" "COST_FACTOR" "LABELS;ENVIRONMENT" ${ARGN})
  if(NOT _kv_COST_FACTOR)
    set(_kv_COST_FACTOR 1)
  endif()
  set(_dir ${CMAKE_CURRENT_BINARY_DIR})
  set(_include ${_dir}/${target}_suites.cmake)
  set(_list ${_dir}/${target}_suites.txt)
  # The arguments travel to the script at ctest time through a small file of settings.
  set(_labels "${_kv_LABELS}")
  set(_env "${_kv_ENVIRONMENT}")
  file(GENERATE OUTPUT ${_include} CONTENT
"set(_kv_exe [==[$<TARGET_FILE:${target}>]==])
set(_kv_list [==[${_list}]==])
set(_kv_target [==[${target}]==])
set(_kv_labels [==[${_labels}]==])
set(_kv_env [==[${_env}]==])
set(_kv_cost ${_kv_COST_FACTOR})
include([==[${_KV_SUITE_SCRIPT}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
