# Read by ctest (through the test directory's TEST_INCLUDE_FILES): lists the suites of one
# GoogleTest program and adds one CTest test per suite. The list is made again whenever the
# program is newer than it, so a new test needs no configure step. Set by the caller:
# _cardeno_exe, _cardeno_list, _cardeno_name, _cardeno_dir, _cardeno_env, _cardeno_timeout.
if(NOT EXISTS "${_cardeno_exe}")
  add_test("${_cardeno_name}_NOT_BUILT" "${_cardeno_name}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${_cardeno_list}" OR "${_cardeno_exe}" IS_NEWER_THAN "${_cardeno_list}")
  execute_process(COMMAND ${_cardeno_env} "${_cardeno_exe}" --gtest_list_tests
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
  set(_command "")
  foreach(_arg IN LISTS _cardeno_env ITEMS "${_cardeno_exe}")
    string(APPEND _command " [==[${_arg}]==]")
  endforeach()
  # Each suite's test count is its cost, so that ctest starts the long suites first.
  set(_text "")
  set(_suite "")
  # A last line of our own ends the last suite.
  list(APPEND _lines "_cardeno_end.")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
      if(NOT _suite STREQUAL "")
        string(APPEND _text "add_test([==[${_suite}]==]${_command} [==[--gtest_filter=${_suite}.*]==])\n"
               "set_tests_properties([==[${_suite}]==] PROPERTIES TIMEOUT ${_cardeno_timeout} COST ${_count} "
               "WORKING_DIRECTORY [==[${_cardeno_dir}]==] LABELS [==[${_cardeno_name}]==])\n")
      endif()
      set(_suite "${CMAKE_MATCH_1}")
      set(_count 0)
    elseif(_line MATCHES "^  [^ ]")
      math(EXPR _count "${_count} + 1")
    endif()
  endforeach()
  file(WRITE "${_cardeno_list}" "${_text}")
endif()
include("${_cardeno_list}")
