// The program-wide switches every layer asks about: the feature switches of the installation
// and the program states (the patcher mode, the effect test-host mode). They come from the
// settings table, the installation file and the command line, never from a window.
//
// Threads: any thread (a first feature question reads the installation file, so not a
// real-time one before start-up has asked once).
#pragma once

#include <cstdint>

namespace halmora::model
{
// Whether program feature 1..180 is on: 2, 4 and 5 always, 140 never, 177 with
// "EnableAmbisonics" of installation.ini, 141, 46 and 88 with their rows of the settings table
// (321, 295, 261); the others are on unless installation.ini switches them off
// ("Feature<n>=0", section "Features").
bool IsFeatureEnabled(int32_t feature);
// Rereads installation.ini (start-up; tests after writing one).
void ReloadFeatureSwitches();
// Tests: answers the feature questions with `switches` (null: the rules above again).
void SetFeatureSwitchesForTesting(bool (*switches)(int32_t feature));

// One program state: 1 the patcher mode (settings-table row 307 "OnyraPatcher"), 2 the effect
// test-host mode (TestHostMode); false for any other.
bool ProgramStateFlag(int32_t which);
// The effect test-host mode: set at run time (the command-line switch, the option page), else
// the settings-table row 233 "EnableTesthostDsp".
bool TestHostMode();
// Sets the test-host mode; true when it changed (the caller posts the title change).
bool SetTestHostMode(bool on);
} // namespace halmora::model
