#include "routing/CurveNames.h"

#include "model/base/ExecListOps.h"
#include "model/records/CurveRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace halmora::routing;

namespace
{
std::string Name(int32_t id, bool split, std::string* item = nullptr)
{
    char name[128] = {};
    char itemText[128] = {};
    GetAutomationCurveName(nullptr, nullptr, nullptr, id, name, sizeof name, split ? itemText : nullptr,
                           sizeof itemText);
    if (item)
        *item = itemText;
    return name;
}
} // namespace

TEST(CurveNames, ControllersAndBuiltInCurves)
{
    struct Case
    {
        int32_t id;
        const char* item;
    };
    for (const Case& c : {Case{0x20000107, "  7: Volume"}, Case{0x20000207, "  7: Volume Ch 2"},
                          Case{0x20000007, "  7: Volume Ch 0"}, Case{0x20000182, "130: ---"}})
    {
        std::string item;
        EXPECT_EQ(Name(c.id, true, &item), "MIDI Ctrl");
        EXPECT_EQ(item, c.item);
    }
    EXPECT_EQ(Name(0x20000107, false), "MIDI Ctrl /   7: Volume");
    EXPECT_EQ(Name(0, false), " Volume");
    EXPECT_EQ(Name(22, false), " Surround / X");
    EXPECT_EQ(Name(0x40000005, false), "Effect 1073741829") << "an effect-chain curve";
    std::string item;
    EXPECT_EQ(Name(0x104B0002, true, &item), "Pan");
    EXPECT_EQ(item, "  3: Pan Right");
    EXPECT_EQ(GetAutomationCurveName(nullptr, nullptr, nullptr, 20, nullptr, 0, nullptr, 0), 0) << "not offered";

    char small[6] = {};
    GetAutomationCurveName(nullptr, nullptr, nullptr, 0x20000107, small, sizeof small, nullptr, 0);
    EXPECT_STREQ(small, "MIDI ") << "cut to the caller's buffer";
}

TEST(CurveNames, ValuesAsTheUserReadsThem)
{
    ProjektInfo projekt{};
    projekt.pi_SampleRate = 44100;
    char name[128] = {}, value[64] = {};
    EXPECT_EQ(GetEffectParameterName(&projekt, nullptr, 2, 4, name, sizeof name, nullptr, 0.0f, value, sizeof value), 2);
    EXPECT_STREQ(name, "Band 2 f");
    EXPECT_STREQ(value, " 219 Hz");
    GetEffectParameterName(&projekt, nullptr, 2, 4, name, sizeof name, nullptr, 32767.0f, value, sizeof value);
    EXPECT_STREQ(value, " 22.0 kHz") << "limited to 0.4995 x the rate";

    struct Case
    {
        float value;
        int32_t id;
        const char* text;
    };
    const Case cases[] = {
        {-32768.0f, 0, "-100.0 dB"}, {32767.0f, 0, "0.0 dB"},       {-32768.0f, 21, "1.0 BPM"},
        {32766.0f, 21, "300.0 BPM"}, {32767.0f, 1, "90.3 dB"},      {-32768.0f, 1, "-90.0 dB"},
        {0.0f, 1, "0.0 dB"},         {16384.0f, 22, "50.0 %"},      {0.0f, 30, "64"},
    };
    for (const Case& c : cases)
    {
        char text[32] = {};
        FormatCurveValue(&projekt, nullptr, c.value, c.id, text, sizeof text, nullptr);
        EXPECT_STREQ(text, c.text) << c.id << " at " << c.value;
    }
    EXPECT_NEAR(DisplayValueToCurveValue(nullptr, 0.0, 0, nullptr), 32767.0, 1e-9);
    EXPECT_NEAR(DisplayValueToCurveValue(nullptr, 120.0, 21, nullptr), 120.0 / 300.0 * 65534.0 - 32768.0, 1e-9);
    EXPECT_EQ(FormatCurveValue(nullptr, nullptr, 0.0f, 0, name, sizeof name, nullptr), 0.0);
}

TEST(CurveNames, MenuOrderBreaksEqualKeysById)
{
    // Parameter 7 of the equaliser and of plug-in slot 1 share one key.
    std::vector<int32_t> ids = {0x10800007, 22, 0x10020007, 24, 19, 1};
    std::sort(ids.begin(), ids.end(), AutomationCurveOrderLess);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 22, 19, 24, 0x10020007, 0x10800007}));
    EXPECT_EQ(AutomationCurveSortKey(0x10020007), AutomationCurveSortKey(0x10800007));
}
