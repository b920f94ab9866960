#include "routing/EffectSections.h"

#include "osal/ProgramText.h"
#include "platform/res/ResourceScript.h"

#include <cstring>
#include <string>

namespace halmora::routing
{
const uint8_t kDefaultSectionOrder[kSectionOrderSize] = {72, 70, 4, 69, 2, 200, 39, 74, 71, 75, 38, 73};
const uint8_t kExtraChannelSectionOrder[kSectionOrderSize] = {72, 70, 2, 200, 39, 74, 71, 38, 73};
const uint8_t kInsertsOnlySectionOrder[kSectionOrderSize] = {200};

namespace
{
// The menu that names the three AUX sections, and its items' commands.
constexpr const char* kAuxMenu = "POPUP_AUXPRE";
constexpr uint32_t kAuxPostCommand = 42980;
constexpr uint32_t kAuxPreCommand = 33878;
constexpr uint32_t kAuxDirectCommand = 42976;

const res::MenuItemTemplate* FindItem(const std::vector<res::MenuItemTemplate>& items, uint32_t command)
{
    for (const res::MenuItemTemplate& item : items)
    {
        if (!item.popup && item.id == command)
            return &item;
        if (const res::MenuItemTemplate* inner = FindItem(item.children, command))
            return inner;
    }
    return nullptr;
}

// The item's text (without its accelerator part) in a buffer of its own for the program's life.
const char* AuxName(uint32_t command, const char* fallback, char (&buffer)[512])
{
    std::string text = fallback;
    if (const res::MenuTemplate* menu = res::ProgramResources().FindMenu(res::ResourceName::From(kAuxMenu)))
        if (const res::MenuItemTemplate* item = FindItem(menu->items, command))
            text = item->text.substr(0, item->text.find('\t'));
    std::strncpy(buffer, text.c_str(), sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    return buffer;
}

struct EffectLabel
{
    int32_t from, to;
    const char* label;
    unsigned textId; // 0: the label is also the long name
    const char* longDefault;
};
constexpr EffectLabel kEffectLabels[] = {
    {5, 5, "SAMPLE", 0, nullptr},       {15, 15, "S>F", 0, nullptr},
    {16, 16, "F>S", 0, nullptr},        {17, 17, "1>2", 0, nullptr},
    {18, 18, "2>1", 0, nullptr},        {21, 39, "Rev", 1896, "Reverb / Echo"},
    {40, 59, "Echo", 0, nullptr},       {60, 60, "Dis", 0, nullptr},
    {80, 80, "Comp", 0, nullptr},       {101, 101, "EQ", 21467, "EQ"},
    {102, 102, "RI116", 0, nullptr},    {120, 120, "Fil", 0, nullptr},
    {148, 148, "TS/PS", 0, nullptr},    {149, 149, "Resample", 0, nullptr},
    {151, 152, "", 0, nullptr},         {157, 157, "", 0, nullptr},
    {171, 171, "StE", 0, nullptr},      {192, 192, "Vol", 0, nullptr},
    {195, 195, "Vol", 0, nullptr},      {193, 193, "Dclp", 1880, "Declipper"},
    {194, 194, "Dclk", 1876, "Declicker"}, {200, 200, "DeN", 1878, "Denoiser"},
    {350, 350, "DeN", 1878, "Denoiser"}, {360, 360, "DeN", 1878, "Denoiser"},
    {201, 201, "DeH", 1879, "Dehisser"}, {351, 351, "DeH", 1879, "Dehisser"},
    {361, 361, "DeH", 1879, "Dehisser"}, {202, 202, "FFT", 1886, "Dravune"},
    {352, 352, "FFT", 1886, "Dravune"}, {362, 362, "FFT", 1886, "Dravune"},
    {221, 221, "Dcrk", 1877, "Decrackler"}, {234, 234, "MBDyn", 0, nullptr},
    {235, 235, "MBSt", 1881, "Stereoenhancer"}, {236, 236, "Dyn", 1883, "Dynamics"},
    {237, 237, "Adyn", 1883, "Dynamics"}, {238, 238, "MBComp", 1884, "Duzuvedu"},
    {239, 239, "BrE", 1885, "Brilliance Enhancer"}, {240, 240, "RSim", 0, nullptr},
    {241, 241, "AmpS", 0, nullptr},     {242, 242, "Voc", 0, nullptr},
    {243, 243, "SC", 0, nullptr},       {245, 245, "HeadSurr", 0, nullptr},
    {246, 246, "Velquor11", 0, nullptr}, {247, 247, "LraDyn", 0, nullptr},
    {370, 370, "VSO", 1922, "Video Sound Optimizer"}, {400, 400, "Adyn", 1883, "Dynamics"},
    {401, 401, "Adyn", 1888, "Limiter"},
};

struct CodeMap
{
    int32_t code, effectId;
};
constexpr CodeMap kSectionEffects[] = {{4, 236},  {10, 193}, {30, 240}, {32, 362}, {34, 350}, {35, 201},
                                       {36, 235}, {37, 234}, {39, 41},  {76, 237}, {83, 241}, {84, 242},
                                       {88, 239}, {91, 102}, {93, 194}, {96, 246}, {97, 400}, {99, 190},
                                       {100, 247}, {101, 370}};

size_t OrderLength(const uint8_t* order)
{
    size_t n = 0;
    while (n < kSectionOrderSize - 1 && order[n])
        ++n;
    return n;
}

// Inserts `code` before the last AUX post, or appends it; false when there is no room.
bool InsertBeforeLastAuxPost(uint8_t* order, uint8_t code)
{
    const size_t length = OrderLength(order);
    if (length >= kSectionOrderSize - 1)
        return false;
    size_t at = length;
    for (size_t i = length; i-- > 0;)
        if (order[i] == kSectionAuxPost)
        {
            at = i;
            break;
        }
    std::memmove(order + at + 1, order + at, length - at);
    order[at] = code;
    order[length + 1] = 0;
    return true;
}
} // namespace

const char* GetSectionName(int32_t code, bool shortName)
{
    static char auxPost[512], auxPre[512], auxDirect[512];
    switch (code)
    {
    case kSectionEq:
        return shortName ? "EQ" : "Equalizer";
    case kSectionDynamics:
        return shortName ? "Dyn" : "Dynamics";
    case kSectionPhaseInvert:
        return "Phase Invert";
    case kSectionPluginsPost:
        return "DirectX / VST  Plugin (Post)";
    case kSectionDelayReverb:
        return shortName ? "Dly" : "Delay/Reverb";
    case kSectionDistortion:
        return shortName ? "Dist" : "Distortion";
    case kSectionPluginsPre:
        return "DirectX / VST  Plugin (Pre)";
    case kSectionVolume:
        return "Volume";
    case kSectionGain:
        return "Gain";
    case kSectionAuxPost:
        return shortName ? "AUX" : AuxName(kAuxPostCommand, "AUX/Output (Post)", auxPost);
    case kSectionAuxPre:
        return AuxName(kAuxPreCommand, "AUX/Output (Pre)", auxPre);
    case kSectionPan:
        return "Pan";
    case kSectionMp3Preview:
        return "MP3 Preview";
    case kSectionAacPreview:
        return "AAC Preview";
    case kSectionAuxDirect:
        return AuxName(kAuxDirectCommand, "AUX/Output (Direct)", auxDirect);
    case kSectionMatrixOut:
        return "Matrix Out";
    case kSectionFxInserts:
        return "FX Inserts";
    default:
        return "???";
    }
}

const char* GetEffectName(int32_t effectId, bool longName)
{
    for (const EffectLabel& e : kEffectLabels)
        if (effectId >= e.from && effectId <= e.to)
            return longName && e.textId ? GetProgramText(e.textId, e.longDefault) : e.label;
    if (const int32_t code = EffectIdToSectionCode(effectId))
        return GetSectionName(code, true);
    return "";
}

int32_t SectionCodeToEffectId(int32_t code)
{
    for (const CodeMap& m : kSectionEffects)
        if (m.code == code)
            return m.effectId;
    return 0;
}

int32_t EffectIdToSectionCode(int32_t effectId)
{
    switch (effectId)
    {
    case 302:
        return kSectionEq;
    case 303:
        return kSectionDistortion;
    case 304:
        return kSectionVolume;
    case 305:
        return kSectionPluginsPre;
    case 306:
        return kSectionPluginsPost;
    default:
        return 0;
    }
}

int32_t GetEffectClass(int32_t effectId)
{
    if (effectId >= 21 && effectId <= 39)
        return 21;
    if (effectId >= 40 && effectId <= 59)
        return 40;
    return effectId;
}

bool IsEffectHiddenInLists(int32_t effectId)
{
    switch (effectId)
    {
    case 200:
    case 360:
    case 351:
    case 361:
    case 202:
    case 352:
        return true;
    default:
        return false;
    }
}

void NormalizeSectionOrder(uint8_t* order)
{
    if (!order)
        return;
    order[kSectionOrderSize - 1] = 0;
    const size_t length = OrderLength(order);
    const bool auxPostLast = length > 0 && order[length - 1] == kSectionAuxPost;
    for (uint8_t code : {kSectionPluginsPost, kSectionDelayReverb})
        if (!std::memchr(order, code, OrderLength(order)) && !InsertBeforeLastAuxPost(order, code))
            return;
    if (auxPostLast)
        return;
    // AUX post always ends the order: every 73 leaves its place and one is appended.
    size_t kept = 0;
    const size_t now = OrderLength(order);
    for (size_t i = 0; i < now; ++i)
        if (order[i] != kSectionAuxPost)
            order[kept++] = order[i];
    // A full order without AUX post has no room for it: it stays as it is (appending would write
    // over the terminator).
    if (kept >= kSectionOrderSize - 1)
        return;
    order[kept++] = kSectionAuxPost;
    std::memset(order + kept, 0, kSectionOrderSize - kept);
}
} // namespace halmora::routing
