# Runs one GoogleTest program for ctest, which judges it by this script's status. The program
# fails when it ends with a status other than 0, when it ends before all its tests ran (its
# premature-exit file is left behind), or when any test of it failed (its failure record
# exists), whatever status it ended with.
#   cmake -DPROGRAM=<program> -DMARKS=<path prefix of the two files> -P RunTestProgram.cmake [-- ARGUMENTS...]
cmake_minimum_required(VERSION 3.25)
set(running ${MARKS}.running)
set(failures ${MARKS}.failures)
file(REMOVE ${running} ${failures})
set(ENV{TEST_PREMATURE_EXIT_FILE} ${running})
set(ENV{VANTREL_TEST_FAILURE_RECORD} ${failures})

set(arguments "")
set(after_separator OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_separator)
    list(APPEND arguments "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_separator ON)
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} ${arguments} RESULT_VARIABLE status)

set(problems "")
if(NOT status STREQUAL "0")
  string(APPEND problems "  it ended with ${status}\n")
endif()
if(EXISTS ${running})
  string(APPEND problems "  it ended before all its tests ran\n")
endif()
if(EXISTS ${failures})
  file(READ ${failures} failed)
  string(REGEX REPLACE "([^\n]+)" "    \\1" failed "${failed}")
  string(APPEND problems "  these tests failed:\n${failed}")
endif()
if(problems)
  get_filename_component(name ${PROGRAM} NAME)
  message("${name} failed:\n${problems}")
  message(FATAL_ERROR "${name} failed")
endif()
