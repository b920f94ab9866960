// The step widths of the object move commands: ten widths in samples and the current slot,
// kept with the program-wide settings (program profile, section "ObjectMoveSteps"), and the
// step text of the step toolbar and of macro parameters.
//
// Threads: main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

constexpr int32_t kMoveStepSlots = 10;
int32_t GetMoveStepWidth(int32_t slot);            // 0 outside 0..9
void SetMoveStepWidth(int32_t slot, int32_t width); // saved at once
int32_t GetCurrentMoveStepSlot();
void SetCurrentMoveStepSlot(int32_t slot);
int32_t GetCurrentMoveStep();                       // the width of the current slot
// Reads the widths and the slot from the program profile (start-up); the defaults stand for
// keys that are missing.
void LoadMoveStepSettings();
// Back to the built-in widths and slot 0 (not saved).
void ResetMoveStepSettings();

// A unit keyword at the start of text ("ms", "samples", "smpte25", "bpm", ...): the time unit
// (the feet units as 33586 and 33587), with *text moved past it and the blanks behind it;
// -1 when none matches.
int32_t ParseTimeUnitKeyword(const char** text);
// A step text: an optional unit keyword, else the project's unit (9 when that is not
// positive), then the value in that unit; a leading "-" is allowed. At most 1024 characters.
int64_t ParseMoveStepText(ProjektInfo* projekt, const char* text);
// The toolbar path of the step settings: a text whose value is above 0 replaces the width of
// the current slot. Returns whether it did.
bool ApplyMoveStepText(ProjektInfo* projekt, const char* text);
