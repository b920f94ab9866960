# Helpers that give every library, test program, fuzzer and benchmark the same shape.
#
#   halmora_library(<name> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
#       One static library per folder; include paths are rooted at src/.
#       A tests/ folder beside the sources is picked up automatically.
#   halmora_tests(<library> SOURCES ... [DEPS ...])
#       The GoogleTest program of a library; every test is registered in CTest with the
#       library's name and its top folder as labels.
#   halmora_fuzzer(<name> SOURCES ... DEPS ... [SECONDS n])
#       A libFuzzer target (clang with HALMORA_FUZZ only), run by CTest for a bounded time.
#   halmora_benchmark(<name> SOURCES ... DEPS ...)
#       A Google Benchmark program in bench/.

set(CMAKE_AUTOMOC ON)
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
set(HALMORA_FUZZ_ACTIVE OFF)
if(HALMORA_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(HALMORA_FUZZ_ACTIVE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set(HALMORA_TEST_HOME "${CMAKE_BINARY_DIR}/testhome")
set(HALMORA_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "HALMORA_RESOURCE_DIR=${HALMORA_RESOURCE_DIR}"
  "HALMORA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
  "XDG_CONFIG_HOME=${HALMORA_TEST_HOME}/config"
  "XDG_DATA_HOME=${HALMORA_TEST_HOME}/data"
  "XDG_CACHE_HOME=${HALMORA_TEST_HOME}/cache"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1")

function(_halmora_top_folder out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/src" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" top "${rel}")
  set(${out} "${top}" PARENT_SCOPE)
endfunction()

function(halmora_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS} halmora_warnings)
  target_compile_definitions(${name} PRIVATE
    HALMORA_RESOURCE_DIR_DEFAULT="${HALMORA_RESOURCE_DIR}")
  if(HALMORA_TESTS AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/tests/CMakeLists.txt")
    add_subdirectory(tests)
  endif()
endfunction()

function(halmora_tests library)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  set(exe ${library}_tests)
  add_executable(${exe} ${A_SOURCES})
  target_link_libraries(${exe} PRIVATE ${library} ${A_DEPS} GTest::gtest GTest::gmock
                        GTest::gtest_main halmora_warnings)
  target_compile_definitions(${exe} PRIVATE
    HALMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  _halmora_top_folder(top)
  include(GoogleTest)
  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_LIST ${exe}_TESTS)
  # gtest_discover_tests cannot pass list-valued properties, so a second script, run by CTest
  # after the discovery, labels the discovered tests and gives them their environment.
  set(labels "${library}")
  if(NOT top STREQUAL library)
    list(APPEND labels "${top}")
  endif()
  set(props "${CMAKE_CURRENT_BINARY_DIR}/${exe}_properties.cmake")
  file(WRITE "${props}"
    "if(${exe}_TESTS)\n"
    "  set_tests_properties(\${${exe}_TESTS} PROPERTIES LABELS \"${labels}\"\n"
    "    ENVIRONMENT \"${HALMORA_TEST_ENV}\" TIMEOUT 120)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props}")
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
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
  file(MAKE_DIRECTORY "${corpus}")
  set(seeds "")
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_seeds/${name}")
    set(seeds "${CMAKE_CURRENT_SOURCE_DIR}/fuzz_seeds/${name}")
  endif()
  add_test(NAME fuzz.${name}
           COMMAND ${name} -max_total_time=${A_SECONDS} -rss_limit_mb=2048
                   -timeout=10 -print_final_stats=1 ${corpus} ${seeds})
  _halmora_top_folder(top)
  set_tests_properties(fuzz.${name} PROPERTIES LABELS "fuzz;${top}"
                       ENVIRONMENT "${HALMORA_TEST_ENV}" TIMEOUT 300)
endfunction()

function(halmora_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark halmora_warnings)
endfunction()
