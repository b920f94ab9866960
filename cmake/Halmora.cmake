# Helpers that give every library, test program, fuzzer and benchmark the same shape.
#
#   halmora_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
#       One static library per folder; include paths are rooted at src/.
#       A tests/ folder beside the sources is picked up automatically.
#   halmora_tests(<library> SOURCES ... [DEPS ...] [ISOLATED Suite.Test ...])
#       The GoogleTest program of a library: one CTest entry named <library>_tests runs all its
#       tests in one process (cmake/RunTestProgram.cmake), labelled with the library's name and
#       its top folder. A test that needs a fresh process is named under ISOLATED: it gets an
#       entry of its own, <library>_tests/Suite.Test, and the main entry leaves it out. A long
#       program is split into shards, <library>_tests/shard<i>of<n>, by cmake/TestSchedule.cmake.
#   halmora_fuzzer(<name> SOURCES ... DEPS ... [SECONDS n])
#       A libFuzzer target (clang with HALMORA_FUZZ only), run by CTest for at most n seconds
#       (15 by default) and at most its share of HALMORA_FUZZ_BUDGET.
#   halmora_benchmark(<name> SOURCES ... DEPS ...)
#       A Google Benchmark program in bench/.
#   halmora_automoc_where_needed()
#       Called once at the end of the top folder: moc runs only for targets that declare Qt
#       meta-objects (see below).

# Qt's moc is switched on per target, where a source declares a meta-object: on every target
# it cost a generator step (uncached by ccache, so paid again in every new clone) and a compile
# per target for nothing.
set(CMAKE_AUTOMOC OFF)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

add_library(halmora_warnings INTERFACE)
target_compile_options(halmora_warnings INTERFACE -Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 reports false positives of these two inside its own headers at -O2.
  target_compile_options(halmora_warnings INTERFACE -Wno-stringop-overflow -Wno-array-bounds)
endif()

if(HALMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(HALMORA_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Coverage for the fuzzers goes into the libraries they link and the fuzzers themselves; the
# test programs do not need it and compile faster without it.
set(HALMORA_FUZZ_ACTIVE OFF)
set(HALMORA_FUZZ_COMPILE_OPTIONS "")
if(HALMORA_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(HALMORA_FUZZ_ACTIVE ON)
  set(HALMORA_FUZZ_COMPILE_OPTIONS -fsanitize=fuzzer-no-link)
endif()
set(HALMORA_FUZZ_BUDGET 60 CACHE STRING
    "Seconds of fuzzing that all fuzz targets of one test run share")

set(HALMORA_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/TestSchedule.cmake")
set(HALMORA_TEST_HOME "${CMAKE_BINARY_DIR}/testhome")
# The environment of every test; each test program or fuzzer adds user folders of its own
# (_halmora_test_env), so that programs running side by side share no settings files.
set(HALMORA_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "HALMORA_RESOURCE_DIR=${HALMORA_RESOURCE_DIR}"
  "HALMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1")

function(_halmora_test_env out name)
  set(${out} "${HALMORA_TEST_ENV}"
    "XDG_CONFIG_HOME=${HALMORA_TEST_HOME}/${name}/config"
    "XDG_DATA_HOME=${HALMORA_TEST_HOME}/${name}/data"
    "XDG_CACHE_HOME=${HALMORA_TEST_HOME}/${name}/cache" PARENT_SCOPE)
endfunction()

# The labels of a test in the current folder: its library (given, or the one the folder belongs
# to: src/platform/files/tests is platform_files) and, where it differs, the library's top
# folder (platform).
function(_halmora_labels out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" top "${rel}")
  if(ARGC GREATER 1)
    set(library "${ARGV1}")
  else()
    string(REGEX REPLACE "/tests(/.*)?$" "" library "${rel}")
    string(REPLACE "/" "_" library "${library}")
  endif()
  set(labels "${library}")
  if(NOT top STREQUAL library)
    list(APPEND labels "${top}")
  endif()
  set(${out} "${labels}" PARENT_SCOPE)
endfunction()

function(halmora_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS} halmora_warnings)
  target_compile_options(${name} PRIVATE ${HALMORA_FUZZ_COMPILE_OPTIONS})
  target_compile_definitions(${name} PRIVATE
    HALMORA_RESOURCE_DIR_DEFAULT="${HALMORA_RESOURCE_DIR}")
  if(HALMORA_TESTS AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt")
    add_subdirectory(tests)
  endif()
endfunction()

function(halmora_tests library)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;ISOLATED" ${ARGN})
  set(exe ${library}_tests)
  add_executable(${exe} ${A_SOURCES})
  target_link_libraries(${exe} PRIVATE ${library} ${A_DEPS} GTest::gtest GTest::gmock
                        GTest::gtest_main halmora_warnings)
  target_compile_definitions(${exe} PRIVATE
    HALMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  _halmora_labels(labels ${library})
  _halmora_test_env(env ${exe})
  string(REPLACE ";" ":" exclude "${A_ISOLATED}")
  # The whole program, or its shards (see cmake/TestSchedule.cmake): each shard is an entry of
  # its own with its own user folders, as programs running side by side have.
  set(shards 1)
  if(DEFINED HALMORA_TEST_SHARDS_${exe})
    set(shards ${HALMORA_TEST_SHARDS_${exe}})
  endif()
  set(cost ${HALMORA_TEST_COST_DEFAULT})
  if(DEFINED HALMORA_TEST_COST_${exe})
    set(cost ${HALMORA_TEST_COST_${exe}})
  endif()
  set(entries "")
  if(shards GREATER 1)
    math(EXPR last "${shards} - 1")
    math(EXPR cost "${cost} / ${shards}")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      set(entry ${exe}/shard${number}of${shards})
      add_test(NAME ${entry}
               COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${exe}>" -DNAME=${entry}
                       "-DEXCLUDE=${exclude}" -DSHARD=${index} -DSHARDS=${shards}
                       -P "${HALMORA_CMAKE_DIR}/RunTestProgram.cmake")
      _halmora_test_env(shard_env ${entry})
      set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${shard_env}" COST ${cost})
      list(APPEND entries ${entry})
    endforeach()
  else()
    add_test(NAME ${exe}
             COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${exe}>" -DNAME=${exe}
                     "-DEXCLUDE=${exclude}" -P "${HALMORA_CMAKE_DIR}/RunTestProgram.cmake")
    set_tests_properties(${exe} PROPERTIES ENVIRONMENT "${env}" COST ${cost})
    list(APPEND entries ${exe})
  endif()
  foreach(test IN LISTS A_ISOLATED)
    add_test(NAME ${exe}/${test}
             COMMAND ${CMAKE_COMMAND} "-DPROGRAM=$<TARGET_FILE:${exe}>" -DNAME=${exe}/${test}
                     -DONLY=${test} -P "${HALMORA_CMAKE_DIR}/RunTestProgram.cmake")
    set_tests_properties(${exe}/${test} PROPERTIES ENVIRONMENT "${env}")
    list(APPEND entries ${exe}/${test})
  endforeach()
  set_tests_properties(${entries} PROPERTIES LABELS "${labels}"
                       TIMEOUT 600 SKIP_REGULAR_EXPRESSION "HALMORA_NO_MATCHING_TEST")
endfunction()

function(halmora_fuzzer name)
  cmake_parse_arguments(A "" "SECONDS" "SOURCES;DEPS" ${ARGN})
  if(NOT HALMORA_FUZZ_ACTIVE)
    return()
  endif()
  if(NOT A_SECONDS)
    set(A_SECONDS 15)
  endif()
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE ${A_DEPS} halmora_warnings)
  target_compile_options(${name} PRIVATE ${HALMORA_FUZZ_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(seeds "")
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_seeds/${name}")
    set(seeds "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_seeds/${name}")
  endif()
  _halmora_labels(labels)
  # The test is added once every fuzzer is known, when the budget can be shared out.
  set_property(GLOBAL APPEND PROPERTY HALMORA_FUZZERS ${name})
  set_property(GLOBAL PROPERTY HALMORA_FUZZER_${name}_SECONDS "${A_SECONDS}")
  set_property(GLOBAL PROPERTY HALMORA_FUZZER_${name}_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set_property(GLOBAL PROPERTY HALMORA_FUZZER_${name}_SEEDS "${seeds}")
  set_property(GLOBAL PROPERTY HALMORA_FUZZER_${name}_LABELS "${labels}")
  get_property(deferred GLOBAL PROPERTY HALMORA_FUZZERS_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY HALMORA_FUZZERS_DEFERRED ON)
    cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _halmora_add_fuzz_tests)
  endif()
endfunction()

# Each fuzzer runs for its own seconds or an equal share of HALMORA_FUZZ_BUDGET, whichever is
# less (at least one second), so that adding fuzzers does not lengthen a test run without bound.
function(_halmora_add_fuzz_tests)
  get_property(fuzzers GLOBAL PROPERTY HALMORA_FUZZERS)
  list(LENGTH fuzzers count)
  math(EXPR share "${HALMORA_FUZZ_BUDGET} / ${count}")
  if(share LESS 1)
    set(share 1)
  endif()
  foreach(name IN LISTS fuzzers)
    foreach(field SECONDS DIR SEEDS LABELS)
      get_property(${field} GLOBAL PROPERTY HALMORA_FUZZER_${name}_${field})
    endforeach()
    set(seconds ${SECONDS})
    if(seconds GREATER share)
      set(seconds ${share})
    endif()
    set(corpus "${DIR}/${name}_corpus")
    file(MAKE_DIRECTORY "${corpus}")
    add_test(NAME fuzz.${name}
             COMMAND ${name} -max_total_time=${seconds} -rss_limit_mb=2048
                     -timeout=10 -print_final_stats=1 ${corpus} ${SEEDS}
             WORKING_DIRECTORY "${DIR}")
    math(EXPR timeout "${seconds} + 120")
    _halmora_test_env(env fuzz.${name})
    set_tests_properties(fuzz.${name} PROPERTIES LABELS "fuzz;${LABELS}"
                         ENVIRONMENT "${env}" TIMEOUT ${timeout}
                         COST ${HALMORA_TEST_COST_FUZZ})
  endforeach()
endfunction()

# In a sanitizer build (CI) a benchmark is only built, never run: its own sources are compiled
# without the sanitizers' instrumentation and without debug information, and it is linked without
# debug information. (It still links the sanitizers' run-time library, which the instrumented
# libraries below it need.) The dev preset builds them without sanitizers, to be run.
function(halmora_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark halmora_warnings)
  if(HALMORA_SANITIZE OR HALMORA_TSAN)
    target_compile_options(${name} PRIVATE -fno-sanitize=all -g0)
    target_link_options(${name} PRIVATE -Wl,--strip-debug)
  endif()
endfunction()

# The targets of a folder and of its sub-folders.
function(_halmora_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _halmora_targets_below("${sub}" sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# AUTOMOC for each target with a source that declares a meta-object (Q_OBJECT, Q_GADGET,
# Q_NAMESPACE), looking where moc itself looks: the listed sources and the header beside each
# source file (Foo.h, Foo_p.h for Foo.cpp). A target that switches AUTOMOC on itself keeps it.
function(halmora_automoc_where_needed)
  _halmora_targets_below("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      continue()
    endif()
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(candidates "")
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE path)
      list(APPEND candidates "${path}")
      if(path MATCHES "\\.(cpp|cxx|cc)$")
        string(REGEX REPLACE "\\.[^./]+$" "" stem "${path}")
        list(APPEND candidates "${stem}.h" "${stem}_p.h" "${stem}.hpp")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES candidates)
    foreach(path IN LISTS candidates)
      if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
        file(STRINGS "${path}" hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
        if(hits)
          set_target_properties(${target} PROPERTIES AUTOMOC ON)
          break()
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
