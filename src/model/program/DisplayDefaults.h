// The first values of two groups of program-wide settings: the display colours (profile
// sections "Colors" and "Colors_P0", written by the main frame's settings writer) and the
// mouse-wheel actions ("MouseWheelAction%d" and "MouseWheelButtonAction%d" of section
// "Factors"). Both run at start-up before the profile is read, from the colour setup's
// "Original state" button, a main-frame command and the shortcut editor's wheel presets.
//
// Threads: the main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

// Colours are 0x00BBGGRR values; -1 means that no colour is set.
constexpr int32_t kNoColour = -1;
constexpr int32_t kDisplayColourCount = 33;
constexpr int32_t kFurtherColourCount = 5;
constexpr int32_t kWheelActionCount = 10;
constexpr int32_t kWheelWordCount = 40; // wheel actions, wheel-button actions, 20 further words
constexpr DWORD kDisplayFlagColourBit = 0x2000;

struct DisplayColourKey
{
    const char* section; // "Colors" or "Colors_P0"
    const char* key;
};

struct DisplaySettings
{
    int32_t ds_Colours[kDisplayColourCount];        // in the order of DisplayColourKeys()
    int32_t ds_FurtherColours[kFurtherColourCount]; // no key of their own
    DWORD ds_DisplayFlags;
    int32_t ds_WheelWords[kWheelWordCount];         // 0-9 wheel, 10-19 wheel button, 20-39 further
};

// The program-wide settings.
extern DisplaySettings g_DisplaySettings;

// The section and key of every colour, in the order of ds_Colours.
const DisplayColourKey* DisplayColourKeys();
// The index of a colour key (exact key, either section), or -1.
int32_t FindDisplayColour(const char* key);
// The colour of a key, or kNoColour for an unknown key.
int32_t GetDisplayColour(const DisplaySettings& settings, const char* key);

// Sets the first colours, then lets the current skin's colour file (chosen with the variant)
// override them: "trackselectcolor" of its section "Dialog" becomes
// ZEZColorForSelectedTrackFrame, and keys of its section "Colors" replace the colours of
// section "Colors" (values "r,g,b" or a decimal number). Clears display flag 0x2000.
void ResetColoursToDefaults(DisplaySettings* settings, int32_t variant);
// Variant 0 "Default (Vertical Scrolling)", 1 "Horizontal Scrolling".
void ResetMouseWheelActions(DisplaySettings* settings, int32_t variant);
inline int32_t& WheelAction(DisplaySettings& s, int32_t index) { return s.ds_WheelWords[index]; }
inline int32_t& WheelButtonAction(DisplaySettings& s, int32_t index) { return s.ds_WheelWords[kWheelActionCount + index]; }
