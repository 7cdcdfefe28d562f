# Checks that ctest fails a test program that failed, whatever its exit status: one that ended
# with a non-zero status, ended before all its tests ran, or failed a test and ended with 0.
# A tiny project registers the probe program's cases as the main build registers its test
# programs, and ctest runs them.
#   cmake -DSOURCE_DIR=<source> -DPROBE=<probe program> -DWORK_DIR=<folder>
#         -DGENERATOR=<generator> -DMAKE_PROGRAM=<its build tool> -P CheckRunner.cmake
cmake_minimum_required(VERSION 3.25)

# Case name, the probe's tests, whether ctest should pass it.
set(cases
  "passes|Probe.Passes|pass"
  "sees_its_environment|Probe.SeesTheEnvironmentItWasGiven|pass"
  "fails|Probe.Passes:Probe.Fails|fail"
  "aborts|Probe.Passes:Probe.Aborts:Probe.NeverRunsByItself|fail"
  "fails_then_ends_with_zero|Probe.Fails:Probe.EndsTheProcessWithZero:Probe.NeverRunsByItself|fail"
  "ends_with_zero_before_all_ran|Probe.Passes:Probe.EndsTheProcessWithZero:Probe.NeverRunsByItself|fail"
  "fails_and_is_forced_to_zero_at_the_end|Probe.FailsAndTheProgramEndsWithZero|fail")

file(REMOVE_RECURSE ${WORK_DIR})
set(project "cmake_minimum_required(VERSION 3.25)\nproject(probe NONE)\nenable_testing()\n")
string(APPEND project "list(APPEND CMAKE_MODULE_PATH \"${SOURCE_DIR}/cmake\")\ninclude(VantrelHelpers)\n")
set(expected_failures "")
foreach(c ${cases})
  string(REPLACE "|" ";" fields "${c}")
  list(GET fields 0 name)
  list(GET fields 1 filter)
  list(GET fields 2 verdict)
  string(APPEND project "vantrel_add_test_program(${name} \"${PROBE}\" --gtest_filter=${filter})\n")
  if(verdict STREQUAL "fail")
    list(APPEND expected_failures ${name})
  endif()
endforeach()
string(APPEND project "set_tests_properties(sees_its_environment PROPERTIES ENVIRONMENT VANTREL_PROBE=given)\n")
file(WRITE ${WORK_DIR}/source/CMakeLists.txt "${project}")

set(generator_args -G "${GENERATOR}")
if(MAKE_PROGRAM)
  list(APPEND generator_args -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/source -B ${WORK_DIR}/build ${generator_args}
  RESULT_VARIABLE configured OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT configured STREQUAL "0")
  message(FATAL_ERROR "The probe project did not configure:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --output-on-failure --timeout 60
  WORKING_DIRECTORY ${WORK_DIR}/build RESULT_VARIABLE ran OUTPUT_VARIABLE output ERROR_VARIABLE output)

# ctest lists its failed tests as "N:name" lines.
set(failures "")
if(EXISTS ${WORK_DIR}/build/Testing/Temporary/LastTestsFailed.log)
  file(STRINGS ${WORK_DIR}/build/Testing/Temporary/LastTestsFailed.log lines)
  foreach(line ${lines})
    string(REGEX REPLACE "^[0-9]+:" "" name "${line}")
    list(APPEND failures ${name})
  endforeach()
endif()
list(SORT failures)
list(SORT expected_failures)
if(NOT failures STREQUAL expected_failures)
  message("${output}")
  message(FATAL_ERROR "ctest failed [${failures}] where it should fail [${expected_failures}]")
endif()
if(ran STREQUAL "0")
  message("${output}")
  message(FATAL_ERROR "ctest reported success over failed test programs")
endif()
