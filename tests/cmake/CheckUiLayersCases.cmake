# Runs the UI layer check on small trees, each with one include, and holds its verdict against
# the one expected: relative includes count from the including file's folder.
#   cmake -DCHECK=<CheckUiLayers.cmake> -DWORK_DIR=<folder> -P CheckUiLayersCases.cmake
cmake_minimum_required(VERSION 3.25)

# The including file (under ui/), the line, whether the check should pass.
set(cases
  "controls/Button.cpp|#include \"ui/graphics/Painter.h\"|pass"
  "controls/Button.cpp|#include \"ui/lists/Grid.h\"|fail"
  "controls/Button.cpp|#include \"../graphics/Painter.h\"|pass"
  "controls/Button.cpp|#include \"../lists/Grid.h\"|fail"
  "controls/Button.cpp|#include \"./Button.h\"|pass"
  "controls/Button.cpp|#include \"Button.h\"|pass"
  "controls/deep/Knob.cpp|#include \"../../lists/Grid.h\"|fail"
  "controls/deep/Knob.cpp|#include \"../Button.h\"|pass"
  "controls/Button.cpp|#include \"../../ui/lists/Grid.h\"|fail"
  "controls/Button.cpp|  #  include \"../lists/Grid.h\"|fail"
  "controls/Button.cpp|#include <ui/lists/Grid.h>|fail"
  "controls/Button.cpp|#include \"base/Log.h\"|pass"
  "controls/Button.cpp|#include \"../../base/Log.h\"|pass")

# Every file that the cases include, so that a relative include finds what it names.
set(tree ui/graphics/Painter.h ui/lists/Grid.h ui/controls/Button.h ui/controls/Button.cpp
  ui/controls/deep/Knob.cpp base/Log.h)

set(wrong "")
set(n 0)
foreach(c ${cases})
  string(REPLACE "|" ";" fields "${c}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 verdict)
  set(root ${WORK_DIR}/case${n})
  math(EXPR n "${n} + 1")
  file(REMOVE_RECURSE ${root})
  foreach(f ${tree})
    file(WRITE ${root}/${f} "")
  endforeach()
  file(WRITE ${root}/ui/${file} "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DUI_DIR=${root}/ui -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status STREQUAL "0")
    set(got pass)
  else()
    set(got fail)
  endif()
  if(NOT got STREQUAL verdict)
    string(APPEND wrong "  ui/${file} with '${line}': ${got}ed, should ${verdict}\n${output}\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(wrong)
  message(FATAL_ERROR "The UI layer check judged wrongly:\n${wrong}")
endif()
