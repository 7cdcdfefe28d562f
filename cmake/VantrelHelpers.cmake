# The folder of these helpers and of the scripts they run.
set(VANTREL_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# vantrel_library(NAME DIR [DEPS ...]): a static library of every .cpp below DIR.
# Globbing keeps each area's sources its own business: adding a file needs no edit here.
function(vantrel_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# vantrel_layers(NAME LAYERS LAYER... [OTHER FOLDER...]): the library in this folder stands in
# one folder per layer, each built on those before it in LAYERS; ctest's NAME_layers fails when a
# file includes a layer after its own, or when a file stands outside the layers. OTHER names
# folders that hold no code.
function(vantrel_layers name)
  cmake_parse_arguments(ARG "" "" "LAYERS;OTHER" ${ARGN})
  string(JOIN "," layers ${ARG_LAYERS})
  string(JOIN "," other ${ARG_OTHER})
  add_test(NAME ${name}_layers COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR}
    -DLAYERS=${layers} -DOTHER=${other} -P ${VANTREL_CMAKE_DIR}/CheckLayers.cmake)
endfunction()

# vantrel_add_test_program(NAME PROGRAM [ARGUMENTS...]): a GoogleTest program as one ctest test.
# It runs through RunTestProgram.cmake, which fails it too when it ends before all its tests ran
# or after a failed test, whatever its exit status (a test may end the process with 0).
function(vantrel_add_test_program name program)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DPROGRAM=${program} -DMARKS=${CMAKE_CURRENT_BINARY_DIR}/${name}
    -P ${VANTREL_CMAKE_DIR}/RunTestProgram.cmake -- ${ARGN})
endfunction()

# vantrel_test_dir(DIR LIBS...): one GoogleTest program per folder of *Test.cpp files,
# named after the folder (tests/platform/kernel -> test_platform_kernel).
function(vantrel_test_dir dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*Test.cpp)
  if(NOT sources)
    return()
  endif()
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" target "test_${rel}")
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  # The support code of the folders above, up to tests/, serves every folder below them
  # (tests/audio/support the tests of each audio layer): a library each, built once, from which
  # a program takes only what it uses.
  set(support_libraries "")
  get_filename_component(folder ${dir} DIRECTORY)
  while(NOT folder STREQUAL "${CMAKE_SOURCE_DIR}/tests")
    file(GLOB found CONFIGURE_DEPENDS ${folder}/support/*.cpp)
    if(found)
      file(RELATIVE_PATH above ${CMAKE_SOURCE_DIR}/tests ${folder})
      string(REPLACE "/" "_" library "tests_${above}_support")
      if(NOT TARGET ${library})
        add_library(${library} STATIC ${found})
        target_link_libraries(${library} PUBLIC ${ARGN} tests_support GTest::gtest GTest::gmock)
        target_compile_definitions(${library} PRIVATE VANTREL_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
      endif()
      list(APPEND support_libraries ${library})
    endif()
    get_filename_component(folder ${folder} DIRECTORY)
  endwhile()
  add_executable(${target} ${sources} ${support})
  target_link_libraries(${target} PRIVATE ${support_libraries} ${ARGN} tests_support tests_main GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE VANTREL_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  vantrel_add_test_program(${target} $<TARGET_FILE:${target}>)
  # Named mutexes and published windows live in the runtime folder: one per test program, so
  # that test programs running side by side (and other checkouts' runs) never find each
  # other's instances; the processes a test starts share its folder.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/runtime/${target})
  set_tests_properties(${target} PROPERTIES TIMEOUT 900
    ENVIRONMENT "VANTREL_DISPLAY=headless;VANTREL_AUDIO=null;XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/runtime/${target}")
  # A LABELS file in the folder names ctest labels, one per line ("threads": also run under TSan).
  if(EXISTS ${dir}/LABELS)
    file(STRINGS ${dir}/LABELS labels)
    set_tests_properties(${target} PROPERTIES LABELS "${labels}")
  endif()
endfunction()
