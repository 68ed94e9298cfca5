# One library per top-level folder (static, or shared in the test configuration); sources are picked up by glob so that
# adding a class pair needs no edit here. EXCLUDE names sub-folders that are libraries of
# their own.
function(cardeno_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(_sub ${ARG_EXCLUDE})
    list(FILTER _src EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/")
  endforeach()
  add_library(${name} ${CARDENO_LIBRARY_TYPE} ${_src})
  set_property(GLOBAL APPEND PROPERTY CARDENO_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  cardeno_library_properties(${name})
endfunction()

# A reader program for files from outside, started for each file by the library OWNER
# (LxReaderProcess). It runs apart so that its library crashing or hanging on a hostile file
# cannot take the program down, and under setrlimit limits, which AddressSanitizer's
# address-space reservation cannot live with: it is built without the sanitizers in every
# configuration.
function(cardeno_reader_program name)
  cmake_parse_arguments(ARG "" "OWNER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fno-sanitize=all)
  target_link_options(${name} PRIVATE -fno-sanitize=all)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_dependencies(${ARG_OWNER} ${name})
endfunction()

# A program the build runs once to make data (tables, pictures): optimising it costs more time
# than its one run saves, in every configuration. Its output does not depend on it. Its files
# are one unity batch, as a test program's are.
function(cardeno_build_tool target)
  target_compile_options(${target} PRIVATE -O0)
  cardeno_unity(${target} TEST)
endfunction()

# What every library of ours has, whichever way it is made.
function(cardeno_library_properties name)
  cardeno_unity(${name})
  if(CARDENO_SHARED)
    # A shared library resolves everything against the libraries below it; nothing may be
    # left for the program to supply.
    target_link_options(${name} PRIVATE LINKER:--no-undefined)
  endif()
endfunction()

# Unity batches for a library, or with TEST for a test program, when the configuration asks for
# them.
function(cardeno_unity target)
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  if(CARDENO_UNITY)
    set(_batch ${CARDENO_UNITY_BATCH})
    if(ARG_TEST)
      set(_batch ${CARDENO_UNITY_TEST_BATCH})
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${_batch})
  endif()
endfunction()

# What the tests' own code is compiled without. The undefined-behaviour checks are there for the
# code under test, the libraries: in the tests' own code they took a third of its compile time
# and a relocation per check at every start of a test program. AddressSanitizer stays, so that
# a library writing past a test's buffer is still caught.
function(cardeno_test_code target)
  if(CARDENO_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# One GoogleTest executable per test folder, each test registered with CTest. LIBS names every
# library the program links, ours among them: of ours only the top ones of that list are
# linked, so that none is named twice (statically, each goes in whole). FAMILY_HOOKS, for
# programs that draw or print: the families' and printing's hooks are installed before any
# test, as the program and the tools do.
function(cardeno_test name)
  cmake_parse_arguments(ARG "FAMILY_HOOKS" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT _src)
    return()
  endif()
  if(ARG_FAMILY_HOOKS)
    list(APPEND _src ${CMAKE_SOURCE_DIR}/tests/common/hooks/InstallFamilyHooks.cpp)
    list(APPEND ARG_LIBS cardeno_printing)
  endif()
  add_executable(${name} ${_src})
  cardeno_top_libraries(_libs OF ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE cardeno_testmain ${_libs})
  cardeno_unity(${name} TEST)
  # Test files run once per test run: optimising them costs more than it saves. The libraries
  # they test keep the configuration's optimisation.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  cardeno_test_code(${name})
  if(CARDENO_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ takes every file of a batch for a header, and warns when a class there derives from a
    # type of an anonymous namespace, as every test of a fixture does.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  cardeno_link_whole(${name})
  target_compile_definitions(${name} PRIVATE
    CARDENO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
    CARDENO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Tests may load the real resource library from the build's bin folder.
  if(TARGET cnres)
    add_dependencies(${name} cnres)
  endif()
  # One CTest test per GoogleTest suite, or per run of small suites of 20 tests or more
  # (cmake/CardenoSuites.cmake): a process per test spent more time starting sanitizer binaries
  # than running tests, and a failure still names its test in the output. The environment is
  # ctest's own: a wrapper process per test cost a tenth of a second each.
  # intercept_tls_get_addr=0: the runtime's guess at where a loaded library's thread-local block
  # starts reads a header glibc no longer writes whenever the block lands 16 bytes past a page,
  # and the leak check at exit then scans a wild range and dies. Those blocks are ordinary heap
  # blocks that the thread's table of thread-storage blocks points to, so the check still sees
  # what they point to.
  set(_vars
    QT_QPA_PLATFORM=offscreen FONTCONFIG_FILE=${CMAKE_BINARY_DIR}/tests/fonts.conf
    ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0
    UBSAN_OPTIONS=print_stacktrace=1
    LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
  file(GENERATE OUTPUT ${_include} CONTENT
"set(_cardeno_exe [==[$<TARGET_FILE:${name}>]==])
set(_cardeno_list [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(_cardeno_name ${name})
set(_cardeno_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(_cardeno_cmake [==[${CMAKE_COMMAND}]==])
set(_cardeno_vars [==[${_vars}]==])
set(_cardeno_timeout 900)
set(_cardeno_group_tests 20)
set(_cardeno_costs [==[${CMAKE_SOURCE_DIR}/tests/suite-seconds.txt]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/CardenoSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# Classes register themselves with the runtime-class registry from static initialisers, and
# layouts create them by name only; the linker would drop such objects from a static library
# unless every library of ours goes in whole. Shared libraries run their initialisers at load.
function(cardeno_link_whole target)
  if(CARDENO_SHARED)
    return()
  endif()
  get_property(_libs GLOBAL PROPERTY CARDENO_LIBRARIES)
  foreach(lib ${_libs})
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
  endforeach()
endfunction()

# The libraries of ours that no other library of ours links: linking these brings in all the
# rest exactly once (a library named twice would go in whole twice). OF gives the list to take
# the top ones of instead of every library of ours; what it names that is not ours stays as it
# is. Libraries named after EXCEPT are left out; what only they linked becomes a top library.
function(cardeno_top_libraries out)
  cmake_parse_arguments(ARG "" "" "OF;EXCEPT" ${ARGN})
  get_property(_ours GLOBAL PROPERTY CARDENO_LIBRARIES)
  if(DEFINED ARG_OF)
    set(_libs ${ARG_OF})
    list(REMOVE_DUPLICATES _libs)
  else()
    set(_libs ${_ours})
  endif()
  if(ARG_EXCEPT)
    list(REMOVE_ITEM _libs ${ARG_EXCEPT})
  endif()
  set(_top ${_libs})
  foreach(lib ${_libs})
    if(lib IN_LIST _ours)
      cardeno_library_closure(_below ${lib})
      list(REMOVE_ITEM _top ${_below})
    endif()
  endforeach()
  set(${out} ${_top} PARENT_SCOPE)
endfunction()

# Every library of ours that `lib` links, directly or through others.
function(cardeno_library_closure out lib)
  get_property(_ours GLOBAL PROPERTY CARDENO_LIBRARIES)
  set(_below)
  set(_todo ${lib})
  while(_todo)
    list(POP_FRONT _todo _next)
    get_target_property(_deps ${_next} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS _deps)
      if(dep IN_LIST _ours AND NOT dep IN_LIST _below)
        list(APPEND _below ${dep})
        list(APPEND _todo ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${_below} PARENT_SCOPE)
endfunction()

# Sets `out` to the shared object name (SONAME) of the library that `-l<name>` would link,
# looked for in `dirs` first, for a library that a target opens when first needed instead of
# linking it (LxSharedLibrary).
function(cardeno_soname out name)
  find_library(_cardeno_soname_${name} NAMES ${name} HINTS ${ARGN} REQUIRED)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${_cardeno_soname_${name}} OUTPUT_VARIABLE _headers
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "SONAME +([^ \n]+)" _match "${_headers}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "cannot read the shared object name of ${_cardeno_soname_${name}}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
