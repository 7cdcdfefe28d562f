# Runs the layer check on small trees, each with one include, and holds its verdict against
# the one expected: relative includes count from the including file's folder, and the check
# knows no library by name.
#   cmake -DCHECK=<CheckLayers.cmake> -DWORK_DIR=<folder> -P CheckLayersCases.cmake
cmake_minimum_required(VERSION 3.25)

# The library's layers, from the bottom.
set(ui_layers graphics,controls,lists)
set(audio_layers pipeline,readers,outputs)

# The including file (under its library's folder), the line, whether the check should pass.
set(cases
  "ui/controls/Button.cpp|#include \"ui/graphics/Painter.h\"|pass"
  "ui/controls/Button.cpp|#include \"ui/lists/Grid.h\"|fail"
  "ui/controls/Button.cpp|#include \"../graphics/Painter.h\"|pass"
  "ui/controls/Button.cpp|#include \"../lists/Grid.h\"|fail"
  "ui/controls/Button.cpp|#include \"./Button.h\"|pass"
  "ui/controls/Button.cpp|#include \"Button.h\"|pass"
  "ui/controls/deep/Knob.cpp|#include \"../../lists/Grid.h\"|fail"
  "ui/controls/deep/Knob.cpp|#include \"../Button.h\"|pass"
  "ui/controls/Button.cpp|#include \"../../ui/lists/Grid.h\"|fail"
  "ui/controls/Button.cpp|  #  include \"../lists/Grid.h\"|fail"
  "ui/controls/Button.cpp|#include <ui/lists/Grid.h>|fail"
  "ui/controls/Button.cpp|#include \"base/Log.h\"|pass"
  "ui/controls/Button.cpp|#include \"../../base/Log.h\"|pass"
  "ui/Stray.cpp|#include \"base/Log.h\"|fail"
  "ui/extra/Thing.cpp|#include \"base/Log.h\"|fail"
  "audio/readers/Reader.cpp|#include \"audio/pipeline/Node.h\"|pass"
  "audio/readers/Reader.cpp|#include \"audio/outputs/Player.h\"|fail"
  "audio/readers/Reader.cpp|#include \"../outputs/Player.h\"|fail"
  "audio/outputs/Player.cpp|#include \"audio/readers/Reader.h\"|pass"
  "audio/readers/Reader.cpp|#include \"ui/lists/Grid.h\"|pass")

# Every file that the cases include, so that a relative include finds what it names.
set(tree ui/graphics/Painter.h ui/lists/Grid.h ui/controls/Button.h ui/controls/Button.cpp
  ui/controls/deep/Knob.cpp audio/pipeline/Node.h audio/readers/Reader.h audio/outputs/Player.h base/Log.h)

set(wrong "")
set(n 0)
foreach(c ${cases})
  string(REPLACE "|" ";" fields "${c}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  list(GET fields 2 verdict)
  string(REGEX MATCH "^[^/]+" library "${file}")
  set(root ${WORK_DIR}/case${n})
  math(EXPR n "${n} + 1")
  file(REMOVE_RECURSE ${root})
  foreach(f ${tree})
    file(WRITE ${root}/${f} "")
  endforeach()
  file(WRITE ${root}/${file} "${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DDIR=${root}/${library} -DLAYERS=${${library}_layers} -P ${CHECK}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(status STREQUAL "0")
    set(got pass)
  else()
    set(got fail)
  endif()
  if(NOT got STREQUAL verdict)
    string(APPEND wrong "  ${file} with '${line}': ${got}ed, should ${verdict}\n${output}\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(wrong)
  message(FATAL_ERROR "The layer check judged wrongly:\n${wrong}")
endif()
