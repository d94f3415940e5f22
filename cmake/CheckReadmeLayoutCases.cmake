# cmake -DWORK=<scratch folder> -P CheckReadmeLayoutCases.cmake
# The cases of CheckReadmeLayout.cmake, each a small source tree of its own under WORK: a build tree inside
# the source tree is passed over however deep it lies, and a folder with sources beside it is still
# checked.
cmake_minimum_required(VERSION 3.22)
set(check ${CMAKE_CURRENT_LIST_DIR}/CheckReadmeLayout.cmake)

# Each case: its name, the build folder (with its CMakeCache.txt and generated sources), the source
# folders the README names, the source folders it does not name, and the folders the check must report.
set(cases
    "a build at depth 1|out|src|-|-"
    "a build at depth 2|out/rel|src|-|-"
    "a build at depth 3|work/out/debug|src|-|-"
    "a folder beside a build at depth 3|work/out/debug|src|work/lib|work/lib/"
    "a folder named as builds are, without a cache|-|src|out/gen|out/gen/")

file(REMOVE_RECURSE ${WORK})
set(failed "")
set(n 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 build)
  list(GET fields 2 named)
  list(GET fields 3 unnamed)
  list(GET fields 4 expected)
  math(EXPR n "${n} + 1")
  set(tree ${WORK}/${n})
  file(WRITE ${tree}/README.md "| folder | what |\n|---|---|\n| `${named}/` | sources |\n")
  file(WRITE ${tree}/${named}/a.cpp "")
  if(NOT unnamed STREQUAL "-")
    file(WRITE ${tree}/${unnamed}/b.cpp "")
  endif()
  if(NOT build STREQUAL "-")
    file(WRITE ${tree}/${build}/CMakeCache.txt "")
    file(WRITE ${tree}/${build}/gen/moc_a.cpp "")
    file(WRITE ${tree}/${build}/gen/sub/ui_a.h "")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${tree} -P ${check} RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(expected STREQUAL "-")
    if(NOT result EQUAL 0)
      list(APPEND failed "${name}: refused: ${err}")
    endif()
  else()
    string(FIND "${err}" "no row for: ${expected}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      list(APPEND failed "${name}: expected no row for ${expected}, got: ${err}${out}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
if(failed)
  string(REPLACE ";" "\n" failed "${failed}")
  message(FATAL_ERROR "${failed}")
endif()
message(STATUS "All ${n} cases of the README's layout check hold.")
