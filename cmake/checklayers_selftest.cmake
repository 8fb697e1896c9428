cmake_minimum_required(VERSION 3.25)
# The layer check's own test: cmake -DCHECK=<checklayers.cmake> -DCASES=<tests/layers> -P …
# Each case is a small tree (CASES/<case>/src and its layers.txt), one for each rule; the
# check must pass or fail on it as the table says, naming what it found.
set(cases
  "upward|fail|src/rules/rule.cpp:2: domain includes ui/window.h (ui)"
  "upward-angle|fail|src/rules/rule.cpp:1: domain includes ui/window.h (ui)"
  "bare|fail|src/ui/list.cpp:1: ui includes \"editor.h\" by a bare or relative name"
  "absolute|fail|src/rules/rule.cpp:1: domain includes /usr/src/kxr/src/ui/window.h by an absolute path"
  "relative|fail|src/rules/rule.cpp:2: domain includes \"../ui/window.h\" by a bare or relative name"
  "sideways|pass|"
  "unlisted|fail|src/ui/forgotten.h: in no layer"
  "twolayers|fail|src/rules/rule.h: in two layers, domain and ui"
  "datamodule|fail|src/rules/rule.cpp:1: domain includes data/dm.h"
  "dataset|fail|src/rules/rule.cpp:2: domain includes data/dataset.h"
  "engine|fail|src/ui/list.cpp:2: ui reaches the engine"
  "widgets|fail|src/rules/rule.cpp:2: domain includes Qt's pictures, widgets or printing"
  "clock|fail|src/ui/list.cpp:3: reads the system clock"
  "desktop|fail|src/ui/list.cpp:4: asks the desktop directly"
  "modal|fail|src/ui/list.cpp:4: runs a dialog or menu modally"
  "menu|fail|src/ui/list.cpp:5: runs a dialog or menu modally"
  "messagebox|fail|src/ui/list.cpp:4: opens a dialog of its own"
  "keyfilter|fail|src/ui/list.cpp:4: filters every key of the program"
  "sql|fail|src/ui/list.cpp:4: SQL in the ui layer"
  "web|fail|src/web/page.cpp:3: web includes ui/window.h (ui)"
)
include("${CMAKE_CURRENT_LIST_DIR}/checkcases.cmake")
macro(check_one name)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${CASES}/${name}/src -DMANIFEST=${CASES}/${name}/layers.txt
                          -DNO_ALLOWLIST=ON -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
endmacro()
run_cases("layer check" ${cases})
