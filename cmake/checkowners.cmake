cmake_minimum_required(VERSION 3.25)
# The owner check: cmake -DSRC=<src folder> -DMANIFEST=<layers.txt> -DOWNERS=<docs/layers.md>
#                        -P checkowners.cmake
#
# Every table has the rule module that writes it, named in the table under "## Who writes which
# table" of OWNERS (its first column the tables, its second the modules, each in backticks; a
# module is a file's path under src/ without its extension). It runs with every build beside the
# layer check. Fails, naming file and line, when a file above the data layer (the data layer makes,
# upgrades and copies whole databases) writes a table its module is not listed for:
#   - a statement text "insert into t", "replace into t", "update t", "delete from t" (a schema
#     before the table, as in public.t, is left aside);
#   - Words::write(QStringLiteral("t"), …);
#   - a statement whose table is a placeholder (%1) or is joined on after the verb, or a
#     Words::write or Words::deleteRow whose table comes from a value, is taken to write the
#     tables the file names on a line "// Writes: t, u"; a file with such a write and no such
#     line fails. Three words stand for tables in that line: "callers" (a helper writing for
#     the modules that call it, each checked at its call), "emptied" (清除数据, emptying whole
#     tables) and "servers" (the chain's setup, over administrators' connections to the
#     servers: such a file may not write through Db at all).
# A table missing from OWNERS fails too, and so does a rule module (a domain file's path without
# extension) that reaches itself through the rule modules it includes.

function(fail_with list)
  list(LENGTH list n)
  if(n GREATER 0)
    list(JOIN list "\n" text)
    # Printed as they are, not wrapped as an error's text is.
    message(NOTICE "${text}")
    message(FATAL_ERROR "The owner check found ${n} problem(s) above. Write each table through the module "
            "that owns it (docs/layers.md, \"Who writes which table\").")
  endif()
endfunction()

get_filename_component(SRC "${SRC}" ABSOLUTE)

# ---------------------------------------------------------------- who owns what

file(READ "${OWNERS}" doc)
string(REPLACE ";" "<sc>" doc "${doc}")
string(REPLACE "[" "<lb>" doc "${doc}")
string(REPLACE "]" "<rb>" doc "${doc}")
string(REPLACE "\n" ";" doc "${doc}")
set(in_section FALSE)
set(tables "")
foreach(line IN LISTS doc)
  if(line MATCHES "^## ")
    if(line MATCHES "^## Who writes which table")
      set(in_section TRUE)
    else()
      set(in_section FALSE)
    endif()
    continue()
  endif()
  if(NOT in_section OR NOT line MATCHES "^\\|[ ]*`")
    continue()
  endif()
  string(REGEX REPLACE "^\\|([^|]*)\\|([^|]*)\\|.*$" "\\1" cell1 "${line}")
  string(REGEX REPLACE "^\\|([^|]*)\\|([^|]*)\\|.*$" "\\2" cell2 "${line}")
  string(REGEX MATCHALL "`[^`]+`" names "${cell1}")
  string(REGEX MATCHALL "`[^`]+`" modules "${cell2}")
  string(REPLACE "`" "" names "${names}")
  string(REPLACE "`" "" modules "${modules}")
  foreach(t IN LISTS names)
    list(APPEND tables ${t})
    list(APPEND owners_of_${t} ${modules})
  endforeach()
endforeach()
if(NOT tables)
  fail_with("${OWNERS}: no table under \"## Who writes which table\"")
endif()

# ---------------------------------------------------------------- which files are rules

include("${CMAKE_CURRENT_LIST_DIR}/manifest.cmake")
read_manifest("${SRC}" "${MANIFEST}" data domain)
foreach(rel IN LISTS files_data)
  set(data_${rel} TRUE)
endforeach()

# ---------------------------------------------------------------- the writes

set(failures "")
set(head "\"[ \t]*(insert[ \t]+into|insert[ \t]+or[ \t]+[a-z]+[ \t]+into|replace[ \t]+into|update|delete[ \t]+from)[ \t]+\"?([a-z_%][a-z0-9_%.]*)")
set(wordsLiteral "words::write\\([ \t]*qstringliteral\\(\"([a-z_0-9]+)\"")
set(wordsValue "words::(write|deleterow)\\([ \t]*[a-z_]")
set(joined "\"[ \t]*(insert[ \t]+into|update|delete[ \t]+from)[ \t]*\"")

file(GLOB_RECURSE sources RELATIVE "${SRC}" "${SRC}/*.h" "${SRC}/*.cpp" "${SRC}/*.inc")
list(SORT sources)
foreach(rel IN LISTS sources)
  if(DEFINED data_${rel})
    continue()
  endif()
  string(REGEX REPLACE "\\.[a-z]+$" "" module "${rel}")
  file(READ "${SRC}/${rel}" text)
  string(TOLOWER "${text}" text)
  string(REPLACE ";" "<sc>" text "${text}")
  # What the file says it writes through a placeholder.
  set(declared "")
  set(declared_any FALSE)
  string(REGEX MATCHALL "//[ \t]*writes:[^\n]*" declarations "${text}")
  foreach(d IN LISTS declarations)
    set(declared_any TRUE)
    string(REGEX REPLACE "^//[ \t]*writes:" "" d "${d}")
    string(REGEX REPLACE "\\(.*$" "" d "${d}")   # what follows in brackets says why
    string(REGEX MATCHALL "[a-z_0-9]+" d "${d}")
    list(APPEND declared ${d})
  endforeach()
  if("servers" IN_LIST declared AND text MATCHES "db::(exec|insert|insertrow|prepared)[ \t]*[(a-z]")
    list(APPEND failures "src/${rel}: writes through Db while it says it writes only over administrators' connections")
  endif()
  set(exempt FALSE)
  foreach(word callers emptied servers)
    if(word IN_LIST declared)
      set(exempt TRUE)
    endif()
  endforeach()
  string(REPLACE "\\" "<bs>" text "${text}")
  string(REPLACE "[" "<lb>" text "${text}")
  string(REPLACE "]" "<rb>" text "${text}")
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    set(written "")
    set(placeholder FALSE)
    string(REGEX MATCHALL "${head}" heads "${line}")
    foreach(h IN LISTS heads)
      string(REGEX REPLACE "${head}" "\\2" t "${h}")
      string(REGEX REPLACE "^.*\\." "" t "${t}")   # the schema left aside
      if(t MATCHES "%")
        set(placeholder TRUE)
      else()
        list(APPEND written ${t})
      endif()
    endforeach()
    string(REGEX MATCHALL "${wordsLiteral}" calls "${line}")
    foreach(c IN LISTS calls)
      string(REGEX REPLACE "${wordsLiteral}" "\\1" t "${c}")
      list(APPEND written ${t})
    endforeach()
    if((NOT calls AND line MATCHES "${wordsValue}") OR line MATCHES "${joined}")
      set(placeholder TRUE)
    endif()
    if(placeholder)
      if(NOT declared_any)
        list(APPEND failures "src/${rel}:${n}: writes a table named by a value: say which on a line \"// Writes: …\"")
      elseif(NOT exempt)
        list(APPEND written ${declared})
      endif()
    endif()
    if(exempt AND "servers" IN_LIST declared)
      set(written "")
    endif()
    list(REMOVE_DUPLICATES written)
    foreach(t IN LISTS written)
      if(NOT DEFINED owners_of_${t})
        list(APPEND failures "src/${rel}:${n}: writes ${t}, which has no owner in docs/layers.md")
      elseif(NOT module IN_LIST owners_of_${t})
        list(JOIN owners_of_${t} ", " who)
        list(APPEND failures "src/${rel}:${n}: ${module} writes ${t}, owned by ${who}")
      endif()
    endforeach()
  endforeach()
endforeach()
# ---------------------------------------------------------------- no circle between rules

# A rule module (a domain file's path without extension) may not reach itself through what it
# includes: the shared names go below both, or the upper one registers with the lower.
foreach(rel IN LISTS files_domain)
  if(NOT rel MATCHES "\\.(h|cpp)$")
    continue()
  endif()
  string(REGEX REPLACE "\\.[a-z]+$" "" module "${rel}")
  list(APPEND rules ${module})
  file(STRINGS "${SRC}/${rel}" includes REGEX "^#include \"")
  foreach(inc IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\\.h\".*$" "\\1" target "${inc}")
    if(NOT target STREQUAL module)
      list(APPEND uses_${module} ${target})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES rules)
# Take away, again and again, the modules that use none of those left: what stays is in a
# circle or leads into one.
set(left ${rules})
set(took TRUE)
while(took)
  set(took FALSE)
  foreach(m IN LISTS left)
    set(inside FALSE)
    foreach(u IN LISTS uses_${m})
      if(u IN_LIST left)
        set(inside TRUE)
        break()
      endif()
    endforeach()
    if(NOT inside)
      list(REMOVE_ITEM left ${m})
      set(took TRUE)
    endif()
  endforeach()
endwhile()
foreach(m IN LISTS left)
  set(within "")
  foreach(u IN LISTS uses_${m})
    if(u IN_LIST left)
      list(APPEND within ${u})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES within)
  list(JOIN within ", " within)
  list(APPEND failures "src/${m}: in a circle of rule modules, through ${within}")
endforeach()

list(REMOVE_DUPLICATES failures)
fail_with("${failures}")
