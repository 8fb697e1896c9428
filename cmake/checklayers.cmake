cmake_minimum_required(VERSION 3.25)
# The layer check: cmake -DSRC=<src folder> -DMANIFEST=<layers.txt> -P checklayers.cmake
#
# MANIFEST has one line per layer, "data=<file>,<file>,…" (then domain, print, ui, app, exe,
# web), as src/CMakeLists.txt writes it. It runs with every build, a second net under the
# include trees the compiler sees. Fails, naming file and line, when
#   - a file under SRC is in no layer, or in two;
#   - a file includes a file of a higher layer (data < domain < print < ui < app < exe), or
#     of web, in quotes or in angle brackets, or any header by a bare, relative or absolute name; a web
#     file (the owner's web view, beside print and ui) includes anything but data and domain;
#   - a file breaks one of the rules below.
# -DNO_ALLOWLIST=ON leaves the allowlists out (the check's own test).
#
# When it fails: move the code to the layer it belongs to (a rule into the domain, a window's
# statement into a domain function, a dialog through ui/dialogs.h, "today" through
# data/clock.h), or move the file under src/<its layer>/.

# Files that still break a rule until their owners move the code; one file a line, each line
# deleted when its file is mended.
set(ALLOW_DATASET_ABOVE_DATA
)
set(ALLOW_SQL_IN_WINDOWS
)
set(ALLOW_EXEC_IN_WINDOWS
)
set(ALLOW_APP_FILTER
)
if(NO_ALLOWLIST)
  foreach(list ALLOW_DATASET_ABOVE_DATA ALLOW_SQL_IN_WINDOWS ALLOW_EXEC_IN_WINDOWS ALLOW_APP_FILTER)
    set(${list} "")
  endforeach()
endif()

set(LAYERS data domain print ui app exe web)

# ---------------------------------------------------------------- which file is in which layer

get_filename_component(SRC "${SRC}" ABSOLUTE)
include("${CMAKE_CURRENT_LIST_DIR}/manifest.cmake")
read_manifest("${SRC}" "${MANIFEST}" ${LAYERS})
set(failures "")
set(rank 0)
foreach(layer ${LAYERS})
  foreach(rel IN LISTS files_${layer})
    if(DEFINED layer_of_${rel})
      list(APPEND failures "src/${rel}: in two layers, ${layer_of_${rel}} and ${layer}")
    endif()
    set(layer_of_${rel} ${layer})
    set(rank_of_${rel} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp" "${SRC}/*.inc")
list(SORT sources)
foreach(rel IN LISTS sources)
  if(NOT DEFINED layer_of_${rel})
    list(APPEND failures "src/${rel}: in no layer (put it under src/<its layer>/)")
  endif()
endforeach()

# ---------------------------------------------------------------- the rules

# A file's text as a list of lines, with what CMake lists would misread masked, and `//`
# comments dropped.
function(read_lines rel out)
  file(READ "${SRC}/${rel}" text)
  string(REPLACE "\\" "<bs>" text "${text}")
  string(REPLACE ";" "<sc>" text "${text}")
  string(REPLACE "[" "<lb>" text "${text}")
  string(REPLACE "]" "<rb>" text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Appends "src/<file>:<line>: <message>" for every line matching `regex` (on lower case
# text when `lower`).
function(report rel regex message lower)
  read_lines("${rel}" lines)
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    if(lower)
      string(TOLOWER "${line}" line)
    endif()
    if(line MATCHES "${regex}")
      list(APPEND found "src/${rel}:${n}: ${message}")
    endif()
  endforeach()
  set(failures ${failures} ${found} PARENT_SCOPE)
endfunction()

function(in_list item list_name out)
  list(FIND ${list_name} "${item}" i)
  if(i GREATER -1)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

foreach(rel IN LISTS sources)
  if(NOT DEFINED layer_of_${rel})
    continue()
  endif()
  set(layer ${layer_of_${rel}})
  set(rank ${rank_of_${rel}})
  file(READ "${SRC}/${rel}" text)
  string(REGEX REPLACE "//[^\n]*" "" code "${text}")

  # Includes, in quotes or in angle brackets, named by their path under src/.
  string(REGEX MATCHALL "#include[ \t]*[\"<][^\">]+[\">]" includes "${code}")
  foreach(inc IN LISTS includes)
    string(REGEX REPLACE "#include[ \t]*[\"<]([^\">]+)[\">]" "\\1" target "${inc}")
    string(REPLACE "." "\\." quoted "${target}")
    if(target MATCHES "^/")
      # An absolute path passes any include tree.
      report("${rel}" "#include[ \t]*[\"<]${quoted}[\">]" "${layer} includes ${target} by an absolute path: name it by its path under src/" FALSE)
    elseif(inc MATCHES "^#include[ \t]*\"" AND (NOT target MATCHES "/" OR target MATCHES "^\\.\\.?/"))
      # The file's own folder comes before the include trees: a bare or relative name would
      # reach a header of any layer.
      report("${rel}" "#include[ \t]*\"${quoted}\"" "${layer} includes \"${target}\" by a bare or relative name: name it by its path under src/" FALSE)
    elseif(DEFINED rank_of_${target} AND rank_of_${target} GREATER rank)
      report("${rel}" "#include[ \t]*[\"<]${quoted}[\">]" "${layer} includes ${target} (${layer_of_${target}})" FALSE)
    elseif(layer STREQUAL "web" AND DEFINED rank_of_${target} AND rank_of_${target} GREATER 1
           AND NOT layer_of_${target} STREQUAL "web")
      report("${rel}" "#include[ \t]*[\"<]${quoted}[\">]" "web includes ${target} (${layer_of_${target}}): the web view uses data and domain only" FALSE)
    endif()
  endforeach()

  # The shared cursors are the windows': rules take values.
  set(inc "#include[ \t]*[\"<]")
  if(layer STREQUAL "domain" OR layer STREQUAL "print" OR layer STREQUAL "web")
    if(code MATCHES "${inc}data/dm\\.h")
      report("${rel}" "${inc}data/dm\\.h" "${layer} includes data/dm.h: the shared datasets are for windows" FALSE)
    endif()
    in_list("${rel}" ALLOW_DATASET_ABOVE_DATA allowed)
    if(NOT allowed AND code MATCHES "${inc}data/dataset\\.h")
      report("${rel}" "${inc}data/dataset\\.h" "${layer} includes data/dataset.h: rules take and return values" FALSE)
    endif()
  endif()

  # Only the data layer knows the engine.
  set(engine "${inc}(data/engine\\.h|sqlite3\\.h|QSql|QtSql)")
  if(NOT layer STREQUAL "data" AND code MATCHES "${engine}")
    report("${rel}" "${engine}" "${layer} reaches the engine: statements go through Db::query" FALSE)
  endif()

  # Neither the data layer, the rules nor the web view draw, print or show anything.
  set(widgets "${inc}Qt(Gui|Widgets|PrintSupport|Charts|OpenGL)")
  if((layer STREQUAL "data" OR layer STREQUAL "domain" OR layer STREQUAL "web") AND code MATCHES "${widgets}")
    report("${rel}" "${widgets}" "${layer} includes Qt's pictures, widgets or printing" FALSE)
  endif()

  # One clock.
  if(NOT rel STREQUAL "data/clock.cpp"
     AND code MATCHES "QDate::currentDate|QDateTime::currentDateTime|QTime::currentTime")
    report("${rel}" "QDate::currentDate|QDateTime::currentDateTime|QTime::currentTime"
           "reads the system clock: use Clock::today() or Clock::now()" FALSE)
  endif()

  # One dialog service.
  set(outside "QFileDialog::|QDesktopServices::|QProcess::startDetached|QCoreApplication::(exit|quit)|qApp->(exit|quit)")
  if(NOT rel STREQUAL "ui/dialogs.cpp" AND NOT layer STREQUAL "web" AND code MATCHES "${outside}")
    report("${rel}" "${outside}" "asks the desktop directly: go through Dialogs" FALSE)
  endif()
  set(own "QMessageBox|QProgressDialog|QInputDialog|QColorDialog|QFontDialog")
  if(NOT rel MATCHES "^ui/(dialogs|busy)\\.(h|cpp)$" AND code MATCHES "${own}")
    report("${rel}" "${own}" "opens a dialog of its own: message boxes and progress go through Dialogs" FALSE)
  endif()
  if(rank GREATER 2 AND NOT layer STREQUAL "web")
    set(exempt FALSE)
    if(rel STREQUAL "ui/dialogs.cpp" OR rel STREQUAL "app/main.cpp")
      set(exempt TRUE)
    endif()
    in_list("${rel}" ALLOW_EXEC_IN_WINDOWS allowed)
    if(NOT exempt AND NOT allowed AND code MATCHES "(\\.|->)exec\\(")
      report("${rel}" "(\\.|->)exec\\(" "runs a dialog or menu modally: use Dialogs::exec or Dialogs::popup" FALSE)
    endif()
  endif()

  # One application-wide key filter.
  set(appFilter "(qApp|QCoreApplication::instance\\(\\)|QApplication::instance\\(\\))->installEventFilter")
  in_list("${rel}" ALLOW_APP_FILTER allowed)
  if(NOT rel STREQUAL "ui/keys.cpp" AND NOT rel STREQUAL "ui/scan.cpp" AND NOT allowed AND code MATCHES "${appFilter}")
    report("${rel}" "${appFilter}" "filters every key of the program: key handling is ui/keys" FALSE)
  endif()

  # Statements are built in the data and domain layers only.
  if(rank GREATER 1)
    in_list("${rel}" ALLOW_SQL_IN_WINDOWS allowed)
    set(sql "\"(select[ *]|insert into|update |delete from|where |and |or |order by|group by)")
    string(TOLOWER "${code}" lower)
    if(NOT allowed AND lower MATCHES "${sql}")
      report("${rel}" "${sql}" "SQL in the ${layer} layer: build the statement in the domain" TRUE)
    endif()
  endif()
endforeach()

if(failures)
  list(LENGTH failures count)
  string(REPLACE ";" "\n" text "${failures}")
  message("${text}")
  message(FATAL_ERROR "${count} layer rule(s) broken")
endif()
