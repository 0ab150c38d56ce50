# Read by ctest when it starts (see kvSuiteTests.cmake): adds one test for each suite of one program.
# Settings: _kv_exe, _kv_list, _kv_target, _kv_labels, _kv_env, _kv_cost.

if(NOT EXISTS "${_kv_exe}")
  add_test([==[${_kv_target}_NOT_BUILT]==] "${_kv_exe}")
  return()
endif()

# The program lists its tests only when it changed since the last listing.
set(_kv_listed FALSE)
if(EXISTS "${_kv_list}" AND NOT "${_kv_exe}" IS_NEWER_THAN "${_kv_list}")
  file(READ "${_kv_list}" _kv_out)
  set(_kv_listed TRUE)
else()
  execute_process(COMMAND "${_kv_exe}" --gtest_list_tests
    OUTPUT_VARIABLE _kv_out RESULT_VARIABLE _kv_rc ERROR_VARIABLE _kv_err TIMEOUT 120)
  if(_kv_rc EQUAL 0)
    file(WRITE "${_kv_list}" "${_kv_out}")
    set(_kv_listed TRUE)
  endif()
endif()
if(NOT _kv_listed)
  # A program that cannot list its tests fails as one test that says so.
  add_test([==[${_kv_target}_LIST_FAILED]==] "${_kv_exe}" --gtest_list_tests)
  return()
endif()

string(REPLACE ";" "\\;" _kv_out "${_kv_out}")
string(REPLACE "\n" ";" _kv_lines "${_kv_out}")
set(_kv_suites "")
set(_kv_suite "")
foreach(_kv_line IN LISTS _kv_lines)
  if(_kv_line MATCHES "^  ([^ #]+)")
    # A test of the current suite; disabled ones are not run by a suite's filter.
    if(_kv_suite AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
      math(EXPR _kv_count_${_kv_suite} "${_kv_count_${_kv_suite}} + 1")
    endif()
  elseif(_kv_line MATCHES "^([^ #]+)\\.")
    set(_kv_suite "${CMAKE_MATCH_1}")
    if(_kv_suite MATCHES "(^|/)DISABLED_")
      set(_kv_suite "")
    else()
      string(MAKE_C_IDENTIFIER "${_kv_suite}" _kv_id)
      set(_kv_name_${_kv_id} "${_kv_suite}")
      set(_kv_suite "${_kv_id}")
      set(_kv_count_${_kv_id} 0)
      list(APPEND _kv_suites "${_kv_id}")
    endif()
  endif()
endforeach()

foreach(_kv_id IN LISTS _kv_suites)
  set(_kv_n ${_kv_count_${_kv_id}})
  if(_kv_n EQUAL 0)
    continue()
  endif()
  set(_kv_filter "${_kv_name_${_kv_id}}.*")
  if(_kv_n EQUAL 1)
    set(_kv_test "${_kv_filter} (1 test")
  else()
    set(_kv_test "${_kv_filter} (${_kv_n} tests")
  endif()
  # The programs are read one after another in one scope: a suite name that another program already gave
  # is told apart by its program.
  if(DEFINED _kv_seen_${_kv_id})
    string(APPEND _kv_test ", ${_kv_target})")
  else()
    string(APPEND _kv_test ")")
    set(_kv_seen_${_kv_id} TRUE)
  endif()
  math(EXPR _kv_c "${_kv_n} * ${_kv_cost}")
  add_test("${_kv_test}" "${_kv_exe}" "--gtest_filter=${_kv_filter}")
  # No skip expression: ctest lets one win over the exit status, so a suite whose one test failed would
  # pass as skipped. A suite of skipped tests passes, and its output says which were skipped.
  set_tests_properties("${_kv_test}" PROPERTIES
    LABELS "${_kv_labels}" ENVIRONMENT "${_kv_env}" COST ${_kv_c})
endforeach()
