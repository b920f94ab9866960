# Runs one GoogleTest program for CTest (cmake -P), all its tests in one process:
#
#   cmake -DPROGRAM=<path> -DNAME=<entry> [-DEXCLUDE=<Suite.Test:...> | -DONLY=<Suite.Test>]
#         [-DSHARD=<index> -DSHARDS=<count>] -P RunTestProgram.cmake
#
# Starting a sanitized program once per test costs far more than most tests do, so CTest holds
# one entry per program (plus one per test that needs a process of its own, see halmora_tests).
# The entry fails unless the program ended normally, wrote its report and ran at least one test:
# a program that exits early or has no tests must not pass in silence. On failure the output
# ends with the names of the failed tests, or of the test that was running when the program died.
#
# With SHARDS the entry runs one of that many shards of the program (GoogleTest's own sharding,
# which deals the selected tests out in turn), so that a long program keeps several processors
# busy.
#
# A developer narrows a run with GTEST_FILTER in the environment. An entry of which it selects
# nothing prints HALMORA_NO_MATCHING_TEST, which CTest reports as skipped.

if(NOT PROGRAM OR NOT NAME)
  message(FATAL_ERROR "RunTestProgram.cmake needs PROGRAM and NAME")
endif()

set(developer_filter "$ENV{GTEST_FILTER}")
if(DEFINED ONLY)
  # An entry of one test that needs its own process: it runs when the developer's filter
  # (if any) selects it.
  set(filter "${ONLY}")
  if(NOT "${developer_filter}" STREQUAL "")
    execute_process(COMMAND "${PROGRAM}" --gtest_list_tests "--gtest_filter=${developer_filter}"
                    OUTPUT_VARIABLE listed RESULT_VARIABLE list_rc)
    set(selected FALSE)
    set(suite "")
    string(REPLACE "\n" ";" lines "${listed}")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ ][^ ]*\\.)")
        set(suite "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^  ([^ ]+)")
        if("${suite}${CMAKE_MATCH_1}" STREQUAL ONLY)
          set(selected TRUE)
        endif()
      endif()
    endforeach()
    if(NOT list_rc EQUAL 0 OR NOT selected)
      message("HALMORA_NO_MATCHING_TEST: GTEST_FILTER=${developer_filter} does not select ${ONLY}")
      return()
    endif()
  endif()
else()
  # The whole program less the tests that have entries of their own.
  set(filter "${developer_filter}")
  if("${filter}" STREQUAL "")
    set(filter "*")
  endif()
  if(NOT "${EXCLUDE}" STREQUAL "")
    if(filter MATCHES "-")
      set(filter "${filter}:${EXCLUDE}")
    else()
      set(filter "${filter}-${EXCLUDE}")
    endif()
  endif()
endif()

get_filename_component(program_dir "${PROGRAM}" DIRECTORY)
string(MAKE_C_IDENTIFIER "${NAME}" stem)
set(report "${program_dir}/${stem}.report.json")
set(log "${program_dir}/${stem}.log")
file(REMOVE "${report}")
if(DEFINED SHARDS)
  set(ENV{GTEST_TOTAL_SHARDS} "${SHARDS}")
  set(ENV{GTEST_SHARD_INDEX} "${SHARD}")
else()
  unset(ENV{GTEST_TOTAL_SHARDS})
  unset(ENV{GTEST_SHARD_INDEX})
endif()

execute_process(
  COMMAND "${PROGRAM}" "--gtest_filter=${filter}" "--gtest_output=json:${report}"
  RESULT_VARIABLE rc
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
file(WRITE "${log}" "${output}")

# What the program said, without the line per passing test; failures and sanitizer reports stay.
string(REGEX REPLACE "\n\\[ +(RUN|OK) +\\][^\n]*" "" shown "\n${output}")
string(STRIP "${shown}" shown)

set(problems "")
set(total 0)
set(disabled 0)
# gtest's closing list names each failed test on a line of its own: "[  FAILED  ] Suite.Test",
# perhaps followed by its parameter. (Lines are doubled so that neighbours match one by one.)
string(REPLACE "\n" "\n\n" doubled "\n${output}\n")
string(REGEX MATCHALL "\n\\[  FAILED  \\] [^ ,\n]+(, where[^\n]*)?\n" failed_lines "${doubled}")
set(failed "")
foreach(line IN LISTS failed_lines)
  string(REGEX REPLACE "^\n\\[  FAILED  \\] ([^ ,\n]+).*" "\\1" t "${line}")
  list(APPEND failed "${t}")
endforeach()
list(REMOVE_DUPLICATES failed)
string(REGEX MATCH "\\[  SKIPPED \\] ([0-9]+) tests?," m "${output}")
set(skipped 0)
if(m)
  set(skipped "${CMAKE_MATCH_1}")
endif()

if(EXISTS "${report}")
  file(READ "${report}" json)
  string(JSON total ERROR_VARIABLE err GET "${json}" tests)
  string(JSON disabled ERROR_VARIABLE err GET "${json}" disabled)
  if(total EQUAL 0)
    if(NOT "${developer_filter}" STREQUAL "")
      message("HALMORA_NO_MATCHING_TEST: GTEST_FILTER=${developer_filter} selects no test of ${NAME}")
      return()
    endif()
    list(APPEND problems "has no test: an empty entry must not pass")
  endif()
else()
  # No report: the program died or ended before its tests were through. Name the test that was
  # running: the last one started and not finished.
  string(REGEX MATCHALL "\\[ RUN      \\] [^\n]*" started "${output}")
  if(started)
    list(GET started -1 running)
    string(REPLACE "[ RUN      ] " "" running "${running}")
    list(APPEND problems "ended without its report while running ${running}")
  else()
    list(APPEND problems "ended without its report before any test ran")
  endif()
endif()

if(NOT rc EQUAL 0 AND "${failed}" STREQUAL "" AND "${problems}" STREQUAL "")
  list(APPEND problems "exit status ${rc} after its tests passed (a sanitizer report at exit?)")
endif()

if("${failed}" STREQUAL "" AND "${problems}" STREQUAL "")
  math(EXPR passed "${total} - ${disabled} - ${skipped}")
  message("${NAME}: ${passed} passed, ${skipped} skipped, ${disabled} disabled")
  return()
endif()

message("${shown}\n")
message("---- ${NAME} (full output: ${log})")
foreach(t IN LISTS failed)
  message("FAILED: ${t}")
endforeach()
foreach(p IN LISTS problems)
  message("FAILED: ${NAME} ${p}")
endforeach()
message(FATAL_ERROR "${NAME}: exit status ${rc}")
