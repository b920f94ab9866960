#include "model/program/DisplayDefaults.h"

#include "model/base/seams/MixerServices.h"
#include "platform/profile/PrivateProfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

DisplaySettings g_DisplaySettings{};

namespace
{
struct DisplayDefaultRow
{
    DisplayColourKey key;
    int32_t value;
};

constexpr int32_t kDisplayGrid = 0x202020;

const DisplayDefaultRow kDisplayDefaults[kDisplayColourCount] = {
    {{"Colors", "ForeGround"}, 0x41B5F3},
    {{"Colors", "BackGround"}, 0xEED5CA},
    {{"Colors", "BackGround2"}, 0xA06B5F},
    {{"Colors", "SelectedObjectColor"}, 0x5050FF},
    {{"Colors", "SelectedObjectColor2"}, 0x0000FF},
    {{"Colors", "HighlightCrossFadeBackGround"}, 0x11FFCA},
    {{"Colors", "Envelopes"}, 0},
    {{"Colors", "Window"}, 0xC0C0C0},
    {{"Colors", "DlgBackGround"}, 0xDCDCDC},
    {{"Colors", "DlgBackGround2"}, 0xE6B4C0},
    {{"Colors", "ZEZ Background"}, 0xA4A4A4},
    {{"Colors", "ZEZ Background2"}, 0xC0C0C0},
    {{"Colors", "ZEZ Background Transparent"}, 0},
    {{"Colors", "ZEZ Background CrossFade"}, 0xDCDCDC},
    {{"Colors", "ZEZ Background OTon"}, 0xC2A8A8},
    {{"Colors", "ZEZColorForSelectedTrack"}, kNoColour},
    {{"Colors", "ZEZColorForSelectedTrackFrame"}, 0x0000FF},
    {{"Colors", "ZEZColorForRecordTrack"}, kNoColour},
    {{"Colors", "Grid"}, kDisplayGrid},
    {{"Colors", "RulerTextColor"}, 0},
    {{"Colors", "RulerTextColor_dB"}, kDisplayGrid},
    {{"Colors", "RubberBands"}, 0x00FFFF},
    {{"Colors", "PanoramaRubberBands"}, 0xFFFF00},
    {{"Colors", "TimeWindowFont"}, 0xD2D2D2},
    {{"Colors", "TimeWindowBack"}, 0},
    {{"Colors", "VideoWindowFont"}, 0xD2D2D2},
    {{"Colors", "VideoWindowBack"}, 0},
    {{"Colors_P0", "OsciGridColor"}, 0xC0C0C0},
    {{"Colors_P0", "OsciWaveColor"}, 0x00FF00},
    {{"Colors_P0", "OsciBackColor"}, 0},
    {{"Colors_P0", "OsciPeakColor0"}, 0x5B9C3C},
    {{"Colors_P0", "OsciPeakColor1"}, 0x54CAF0},
    {{"Colors_P0", "OsciPeakColor2"}, 0x0B36F0},
};

const int32_t kDisplayFurtherDefaults[kFurtherColourCount] = {0xC2E8FC, kNoColour, kNoColour, 0xFFC8C8, 0xC8A0A0};

DisplayColourKey g_DisplayKeys[kDisplayColourCount];

// A colour as the main frame's colour reader takes it: "r,g,b" or a decimal number. False
// for an empty or unreadable value.
bool DisplayParseColour(const char* text, int32_t* colour)
{
    int r = 0, g = 0, b = 0;
    char tail = 0;
    if (std::sscanf(text, " %d , %d , %d %c", &r, &g, &b, &tail) == 3)
    {
        if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
            return false;
        *colour = r | (g << 8) | (b << 16);
        return true;
    }
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || value < INT32_MIN || value > static_cast<long long>(UINT32_MAX))
        return false;
    while (*end == ' ')
        ++end;
    if (*end)
        return false;
    *colour = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
}

bool DisplayReadColour(const char* file, const char* section, const char* key, int32_t* colour)
{
    char text[64];
    GetPrivateProfileStringA(section, key, "", text, sizeof text, file);
    return text[0] && DisplayParseColour(text, colour);
}

void DisplayApplySkin(DisplaySettings* settings, int32_t variant)
{
    char file[MAX_PATH];
    if (!halmora::seams::Mixer().skinColourFile(variant, file, MAX_PATH) || !file[0])
        return;
    int32_t colour = 0;
    if (DisplayReadColour(file, "Dialog", "trackselectcolor", &colour))
        settings->ds_Colours[FindDisplayColour("ZEZColorForSelectedTrackFrame")] = colour;
    for (int32_t i = 0; i < kDisplayColourCount; ++i)
        if (std::strcmp(kDisplayDefaults[i].key.section, "Colors") == 0 &&
            DisplayReadColour(file, "Colors", kDisplayDefaults[i].key.key, &colour))
            settings->ds_Colours[i] = colour;
}
} // namespace

const DisplayColourKey* DisplayColourKeys()
{
    for (int32_t i = 0; i < kDisplayColourCount; ++i)
        g_DisplayKeys[i] = kDisplayDefaults[i].key;
    return g_DisplayKeys;
}

int32_t FindDisplayColour(const char* key)
{
    if (!key)
        return -1;
    for (int32_t i = 0; i < kDisplayColourCount; ++i)
        if (std::strcmp(kDisplayDefaults[i].key.key, key) == 0)
            return i;
    return -1;
}

int32_t GetDisplayColour(const DisplaySettings& settings, const char* key)
{
    const int32_t index = FindDisplayColour(key);
    return index < 0 ? kNoColour : settings.ds_Colours[index];
}

void ResetColoursToDefaults(DisplaySettings* settings, int32_t variant)
{
    if (!settings)
        return;
    for (int32_t i = 0; i < kDisplayColourCount; ++i)
        settings->ds_Colours[i] = kDisplayDefaults[i].value;
    std::memcpy(settings->ds_FurtherColours, kDisplayFurtherDefaults, sizeof kDisplayFurtherDefaults);
    settings->ds_DisplayFlags &= ~kDisplayFlagColourBit;
    DisplayApplySkin(settings, variant);
}

void ResetMouseWheelActions(DisplaySettings* settings, int32_t variant)
{
    if (!settings)
        return;
    std::memset(settings->ds_WheelWords, 0, sizeof settings->ds_WheelWords);
    static const int32_t kVertical[5] = {7, 1, 3, 2, 4};
    static const int32_t kHorizontal[5] = {1, 4, 2, 5, 3};
    const int32_t* first = variant == 1 ? kHorizontal : kVertical;
    for (int32_t i = 0; i < 5; ++i)
        WheelAction(*settings, i) = first[i];
    WheelAction(*settings, 6) = 8;
    WheelButtonAction(*settings, 0) = 100;
}
