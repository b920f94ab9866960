# How a parallel CTest run is laid out (included by Halmora.cmake).
#
# CTest starts the entries of the highest COST first. After a run it knows each entry's time
# (Testing/Temporary/CTestCostData.txt in the build folder), but a clone in a new folder has no
# such file and would start the entries in the order they were declared: the long programs of the
# top libraries last, so that one processor idles while another works through them alone. These
# figures stand in for that file: seconds an entry took in a sanitizer build on a busy machine.
# Only their order matters; an entry not named here gets the default and starts after the named
# ones and before the fuzz targets, which are short and fill the gaps at the end.
#
# A program much longer than the rest is split into shards (GoogleTest's own sharding, each
# shard a CTest entry <library>_tests/shard<i>of<n> with its own user folders), so that its
# tests spread over the processors too. Every test still runs once, in one of the shards; a
# shard costs one more start of the program, so only the longest programs are split. The shard
# is chosen by GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX in the environment: a test that starts
# its own program again (a child running one test) must remove them from the child's
# environment, or the child may run none. No test of a split program does so today.

set(HALMORA_TEST_COST_DEFAULT 10)
set(HALMORA_TEST_COST_FUZZ 5)

# A split program's cost is shared equally by its shards. app_tests holds one test of about
# 300 seconds here (sixty-four sources through twenty rounds): its figure is raised so that its
# shards start first.
set(HALMORA_TEST_COST_edit_tests 270)
set(HALMORA_TEST_COST_metering_tests 280)
set(HALMORA_TEST_COST_formats_tests 220)
set(HALMORA_TEST_COST_app_tests 700)
set(HALMORA_TEST_COST_projectio_tests 500)
set(HALMORA_TEST_COST_dsp_tests 135)
set(HALMORA_TEST_COST_devices_tests 155)
set(HALMORA_TEST_COST_recording_tests 95)
set(HALMORA_TEST_COST_bench.project_render_vs_sox_fails_loudly 85)
set(HALMORA_TEST_COST_model_tests 45)
set(HALMORA_TEST_COST_tempo_tests 45)
set(HALMORA_TEST_COST_platform_mfc_wnd_tests 43)
set(HALMORA_TEST_COST_bounce_tests 40)
set(HALMORA_TEST_COST_playback_tests 30)

set(HALMORA_TEST_SHARDS_edit_tests 3)
set(HALMORA_TEST_SHARDS_metering_tests 3)
set(HALMORA_TEST_SHARDS_formats_tests 2)
set(HALMORA_TEST_SHARDS_app_tests 2)
set(HALMORA_TEST_SHARDS_projectio_tests 2)

# Gives the entries named in the current folder (other than test programs and fuzz targets)
# their cost from the table above.
function(halmora_test_cost)
  foreach(entry IN LISTS ARGN)
    set(cost ${HALMORA_TEST_COST_DEFAULT})
    if(DEFINED HALMORA_TEST_COST_${entry})
      set(cost ${HALMORA_TEST_COST_${entry}})
    endif()
    set_tests_properties(${entry} PROPERTIES COST ${cost})
  endforeach()
endfunction()
