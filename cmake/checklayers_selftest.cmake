cmake_minimum_required(VERSION 3.25)
# The layer check's own test: cmake -DCHECK=<checklayers.cmake> -DCASES=<tests/layers> -P …
# Each case is a small tree (CASES/<case>/src and its layers.txt); the check must pass or fail
# on it as the table says, naming what it found.
set(cases
  "upward|fail|src/rules/rule.cpp:2: domain includes ui/window.h (ui)"
  "sideways|pass|"
  "unlisted|fail|src/ui/forgotten.h: in no layer"
  "clock|fail|src/ui/list.cpp:3: reads the system clock"
  "sql|fail|src/ui/list.cpp:4: SQL in the ui layer"
  "web|fail|src/web/page.cpp:3: web includes ui/window.h (ui)"
)
set(wrong 0)
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" fields "${c}")
  list(GET fields 0 name)
  list(GET fields 1 expected)
  list(GET fields 2 says)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${CASES}/${name}/src -DMANIFEST=${CASES}/${name}/layers.txt
                          -DNO_ALLOWLIST=ON -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    set(got pass)
  else()
    set(got fail)
  endif()
  string(FIND "${out}${err}" "${says}" at)
  if(NOT got STREQUAL expected OR at EQUAL -1)
    message("${name}: expected ${expected} saying \"${says}\", got ${got}:\n${out}${err}")
    math(EXPR wrong "${wrong} + 1")
  endif()
endforeach()
if(wrong GREATER 0)
  message(FATAL_ERROR "${wrong} case(s) of the layer check went wrong")
endif()
