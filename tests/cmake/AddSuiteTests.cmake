# Run at build time after a GoogleTest executable is linked: writes one CTest entry per test
# suite of the executable (a large suite split into shards of about SHARD_SIZE cases), so the
# cases of a suite run in one process, not one process per case, and ctest -j still runs the
# entries side by side. A failing case shows its name and output in its entry's output.
#   -D EXECUTABLE=  -D PREFIX=  -D OUTPUT=  -D TIMEOUT=  -D SHARD_SIZE=
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}\n${errors}")
endif()
# Only the suite names (lines that do not start with a blank) and the number of cases under
# each are needed; characters that CMake lists treat specially are taken out first.
string(REPLACE ";" " " listing "${listing}")
string(REPLACE "[" " " listing "${listing}")
string(REPLACE "]" " " listing "${listing}")
string(REPLACE "\\" " " listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
set(current "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(current "${CMAKE_MATCH_1}")
    list(APPEND suites "${current}")
    set(count_${current} 0)
  elseif(line MATCHES "^  [^ ]" AND NOT current STREQUAL "")
    math(EXPR count_${current} "${count_${current}} + 1")
  endif()
endforeach()
set(script "")
foreach(suite IN LISTS suites)
  set(count ${count_${suite}})
  if(count EQUAL 0 OR suite MATCHES "(^|/)DISABLED_")
    continue()
  endif()
  math(EXPR shards "(${count} + ${SHARD_SIZE} - 1) / ${SHARD_SIZE}")
  foreach(index RANGE 1 ${shards})
    set(name "${PREFIX}${suite}")
    set(environment "")
    if(shards GREATER 1)
      math(EXPR shard "${index} - 1")
      set(name "${name}#${index}of${shards}")
      set(environment "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    endif()
    string(APPEND script
      "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TIMEOUT}")
    if(environment)
      string(APPEND script " ENVIRONMENT [==[${environment}]==]")
    endif()
    string(APPEND script ")\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}" "${script}")
