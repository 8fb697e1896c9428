cmake_minimum_required(VERSION 3.25)
# The owner check's own test: cmake -DCHECK=<checkowners.cmake> -DCASES=<tests/owners> -DWORK=<dir> -P …
# Each case is one rule file laid over a small tree (CASES/base: a stock module, goods and words
# owned by the goods module, a data file writing anything; a case may lay its own stock module
# over it); the check must pass or fail on it as the table says, naming what it found.
set(cases
  "owned|pass|"
  "foreign|fail|src/rules/goods.cpp:3: rules/goods writes stock, owned by rules/stock"
  "unlisted|fail|src/rules/goods.cpp:2: writes prices, which has no owner"
  "placeholder|fail|src/rules/goods.cpp:2: writes a table named by a value"
  "declared|fail|src/rules/goods.cpp:3: rules/goods writes stock, owned by rules/stock"
  "words|fail|src/rules/goods.cpp:2: rules/goods writes stock, owned by rules/stock"
  "circle|fail|src/rules/goods: in a circle of rule modules, through rules/stock"
  "servers|fail|src/rules/goods.cpp: writes through Db while it says it writes only over administrators' connections"
)
get_filename_component(CASES "${CASES}" ABSOLUTE)
get_filename_component(WORK "${WORK}" ABSOLUTE)
include("${CMAKE_CURRENT_LIST_DIR}/checkcases.cmake")
macro(check_one name)
  set(tree "${WORK}/${name}")
  file(REMOVE_RECURSE "${tree}")
  # Each file copied outright: file(COPY) skips one whose time matches, as a fresh clone's all do.
  foreach(from base ${name})
    file(GLOB_RECURSE files RELATIVE "${CASES}/${from}" "${CASES}/${from}/*")
    foreach(f IN LISTS files)
      get_filename_component(dir "${tree}/${f}" DIRECTORY)
      file(MAKE_DIRECTORY "${dir}")
      file(COPY_FILE "${CASES}/${from}/${f}" "${tree}/${f}")
    endforeach()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSRC=${tree}/src -DMANIFEST=${tree}/layers.txt -DOWNERS=${tree}/owners.md
                          -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
endmacro()
run_cases("owner check" ${cases})
file(REMOVE_RECURSE "${WORK}")
