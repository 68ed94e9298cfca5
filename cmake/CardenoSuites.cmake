# Read by ctest (through the test directory's TEST_INCLUDE_FILES): lists the suites of one
# GoogleTest program and adds a CTest test per suite or run of small suites. The list is made
# again whenever the program or this script is newer than it, so a new test needs no configure
# step. Set by the caller:
# _cardeno_exe, _cardeno_list, _cardeno_name, _cardeno_dir, _cardeno_cmake, _cardeno_vars (the
# environment), _cardeno_timeout, _cardeno_group_tests, _cardeno_costs (the suites' seconds).
if(NOT EXISTS "${_cardeno_exe}")
  add_test("${_cardeno_name}_NOT_BUILT" "${_cardeno_name}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${_cardeno_list}" OR "${_cardeno_exe}" IS_NEWER_THAN "${_cardeno_list}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${_cardeno_list}" OR "${_cardeno_costs}" IS_NEWER_THAN "${_cardeno_list}")
  execute_process(COMMAND "${_cardeno_cmake}" -E env ${_cardeno_vars} "${_cardeno_exe}" --gtest_list_tests
                  WORKING_DIRECTORY "${_cardeno_dir}"
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 300)
  if(NOT _rc EQUAL 0)
    # A program that cannot list its tests fails as a test of its own, with what it said.
    string(REPLACE "\n" " " _err "${_err}")
    add_test("${_cardeno_name}_NOT_LISTED" ${CMAKE_COMMAND} -E echo "cannot list ${_cardeno_exe}: ${_rc} ${_err}")
    set_tests_properties("${_cardeno_name}_NOT_LISTED" PROPERTIES WILL_FAIL ON)
    return()
  endif()
  # Suite lines start in the first column and end with '.', perhaps followed by a comment
  # naming a type parameter; test lines are indented.
  string(REPLACE ";" "," _out "${_out}")
  string(REPLACE "\n" ";" _lines "${_out}")
  # Consecutive suites share a process until it holds _cardeno_group_tests tests: starting a
  # sanitizer program with its libraries costs about a second, more than most small suites take
  # to run. An entry is named after its suites ("A+B+C"), so that ctest -R finds each of them, and
  # its cost is its suites' time in quarter seconds, from the table or a quarter second a test
  # for a suite not there, so that ctest starts the long entries first (a fresh build has no
  # times of its own, and a count of tests put long processes last). A suite whose name ends in
  # FreshProcessTest joins no group: each of its tests runs in a process of its own
  # (named Suite.Test), for a test that needs what no earlier test of the process may have done.
  file(STRINGS "${_cardeno_costs}" _cost_lines REGEX "^[^#]")
  foreach(_cost_line IN LISTS _cost_lines)
    string(REPLACE " " ";" _cost_pair "${_cost_line}")
    list(GET _cost_pair 0 _cost_suite)
    list(GET _cost_pair 1 _cost_seconds)
    set("_cardeno_seconds_${_cost_suite}" ${_cost_seconds})
  endforeach()
  set(_text "")
  set(_suite "")
  set(_alone OFF)
  set(_group "")
  set(_group_count 0)
  set(_group_cost 0)
  macro(_cardeno_add_entry _entry_name _entry_filter _entry_cost)
    string(APPEND _text "add_test([==[${_entry_name}]==] [==[${_cardeno_exe}]==] [==[--gtest_filter=${_entry_filter}]==])\n"
           "set_tests_properties([==[${_entry_name}]==] PROPERTIES TIMEOUT ${_cardeno_timeout} COST ${_entry_cost} "
           "WORKING_DIRECTORY [==[${_cardeno_dir}]==] LABELS [==[${_cardeno_name}]==] "
           "ENVIRONMENT [==[${_cardeno_vars}]==])\n")
  endmacro()
  # A last line of our own ends the last suite.
  list(APPEND _lines "_cardeno_end.")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
      set(_next "${CMAKE_MATCH_1}")
      if(NOT _suite STREQUAL "" AND NOT _alone)
        list(APPEND _group "${_suite}")
        math(EXPR _group_count "${_group_count} + ${_count}")
        if(DEFINED "_cardeno_seconds_${_suite}")
          math(EXPR _group_cost "${_group_cost} + 4 * ${_cardeno_seconds_${_suite}}")
        else()
          math(EXPR _group_cost "${_group_cost} + ${_count}")
        endif()
      endif()
      if(NOT _group STREQUAL "" AND (_group_count GREATER_EQUAL _cardeno_group_tests OR _next STREQUAL "_cardeno_end"))
        list(JOIN _group "+" _name)
        list(JOIN _group ".*:" _filter)
        _cardeno_add_entry("${_name}" "${_filter}.*" ${_group_cost})
        set(_group "")
        set(_group_count 0)
        set(_group_cost 0)
      endif()
      set(_suite "${_next}")
      set(_count 0)
      if(_suite MATCHES "FreshProcessTest$")
        set(_alone ON)
      else()
        set(_alone OFF)
      endif()
    elseif(_line MATCHES "^  ([^ ]+)")
      if(_alone)
        _cardeno_add_entry("${_suite}.${CMAKE_MATCH_1}" "${_suite}.${CMAKE_MATCH_1}" 1)
      else()
        math(EXPR _count "${_count} + 1")
      endif()
    endif()
  endforeach()
  file(WRITE "${_cardeno_list}" "${_text}")
endif()
include("${_cardeno_list}")
