#include "TestEffects.h"
#include "effects/AudioHost.h"
#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace
{
// An effect with a name of its own, a text buffer, a curve buffer and display data.
class TestEcho : public CAudioEffect
{
public:
    TestEcho() : CAudioEffect(0, AE_FLAG_IN_PLACE)
    {
        SetEffectType(22);
        AddParameter(0, "Time", 0.0f, 2.0f, 0.5f);
        AddParameter(1, "Feedback", 0.0f, 1.0f, 0.25f);
        const uint8_t initial[4] = {1, 2, 3, 4};
        AddDataBuffer(5, "Curve", 0, 8, 4, initial, 4, 0x3);
        AddDataBuffer(6, "Label", 8, 0, 1, nullptr, 0, 0);
        AddDataBuffer(kDisplayDataBufferId, "Display", 0, 64, 1, nullptr, 0, 0);
    }
    const char* GetName() override { return "Echo"; }
    int32_t changes = 0;
    int32_t prepared = 0;
    uint32_t appliedB = 0;
    int32_t OnChangeSettings(int32_t, int32_t, uint32_t) override
    {
        ++changes;
        return 0;
    }
    int32_t OnPrepareEffect(int32_t, void*, void*) override
    {
        ++prepared;
        return AE_HOOK_BASE;
    }
    int32_t IsChangeRelevant(int32_t, int32_t) override { return 1; }
    int32_t OnApplyPendingChanges(uint32_t, uint32_t maskB) override
    {
        appliedB |= maskB;
        return 0;
    }

protected:
    IAudioEffect* CloneNew() override { return new TestEcho(); }
};
} // namespace

TEST(EffectOperations, NamesBandsAndInformation)
{
    TestEcho e;
    char name[32];
    EXPECT_TRUE(e.GetSettingsName(name, sizeof name, 7));
    EXPECT_STREQ(name, "Echo_G07");
    EXPECT_TRUE(e.GetSettingsName(name, sizeof name, -1));
    EXPECT_STREQ(name, "Echo");
    EXPECT_TRUE(e.GetSettingsName(name, 7, 3)); // the suffix does not fit: left off
    EXPECT_STREQ(name, "Echo");
    EXPECT_STREQ(e.GetFullName(), "Echo");
    EXPECT_EQ(e.GetBandCount(), 5);
    struct
    {
        int32_t type, bands;
    } bands[] = {{61, 3}, {188, 3}, {203, 10}, {210, 4}, {239, 15}, {59, 0}, {3, 0}};
    for (const auto& b : bands)
    {
        CAudioEffect plain(0, 0);
        plain.SetEffectType(b.type);
        EXPECT_EQ(plain.GetBandCount(), b.bands) << b.type;
    }
    EffectInfo info;
    EXPECT_EQ(e.GetInfo(nullptr), AE_ERR_NULL);
    ASSERT_EQ(e.GetInfo(&info), 0);
    EXPECT_STREQ(info.name, "Echo");
    EXPECT_EQ(info.effectType, 22);
    EXPECT_EQ(info.canInPlace, 1);
    EXPECT_EQ(info.canBuffered, 0);
    EXPECT_EQ(info.sampleRate, 44100);
    float lo = 0, hi = 0, ref = 0;
    EXPECT_EQ(e.GetMeterRange(1, &lo, &hi, &ref), 1);
    EXPECT_EQ(hi, 240.0f);
    EXPECT_EQ(e.GetMeterRange(2, &lo, &hi, &ref), 0);
    EXPECT_EQ(e.GetMeterLevel(2), -1.0f);
    EXPECT_EQ(e.NewIdList()[0], -1);
    EXPECT_EQ(e.GetFirstChar("Xy"), 'X');
    EXPECT_EQ(e.GetFirstChar(nullptr), '\0');
    EXPECT_TRUE(e.SupportsProcessingKind(AE_KIND_PULL, false));
    EXPECT_FALSE(e.SupportsProcessingKind(AE_KIND_IN_PLACE, false)); // the format's kind is pull
    EXPECT_TRUE(e.SupportsProcessingKind(AE_KIND_IN_PLACE, true));
}

TEST(EffectOperations, ParameterRangesAndDispatchRequests)
{
    TestEcho e;
    float lo = 0, hi = 0, def = 0;
    EXPECT_EQ(e.GetParameterRangeById(1, &lo, &hi, &def), 1);
    EXPECT_EQ(def, 0.25f);
    EXPECT_EQ(e.GetParameterRange(5, &lo, &hi, &def), 0);
    EXPECT_STREQ(e.GetParameterNameById(1), "Feedback");
    EXPECT_STREQ(e.GetParameterNameById(9), "");
    EXPECT_EQ(e.SetParameterRange(0, 1.0f, 1.0f, 1.0f), AE_ERR_RANGE); // min < max required
    EXPECT_EQ(e.SetParameterRange(0, 0.0f, 4.0f, 5.0f), AE_ERR_RANGE);
    EXPECT_EQ(e.SetParameterRange(0, 0.0f, 4.0f, 1.0f), 0);
    // Automation links, the parameter index of an id, preset values and categories.
    EXPECT_EQ(e.Dispatch(19, nullptr, nullptr, 1, 0.0f), -1);
    EXPECT_EQ(e.Dispatch(20, nullptr, nullptr, 1, 7.0f), 0);
    EXPECT_EQ(e.Dispatch(21, nullptr, nullptr, 1, 0.0f), 7);
    EXPECT_EQ(e.Dispatch(18, nullptr, nullptr, 1, 0.0f), 1);
    const float values[] = {0.1f, 0.2f, 6.0f};
    const int32_t ids[] = {0, 1, 16649};
    ASSERT_EQ(e.AddPreset("Room", values, ids, 3, 0), 0);
    int32_t id = 1;
    float value = 0.0f;
    EXPECT_EQ(e.Dispatch(48, &id, &value, 0, 0.0f), reinterpret_cast<int64_t>(static_cast<IAudioEffect*>(&e)));
    EXPECT_EQ(value, 0.2f);
    id = 9;
    EXPECT_EQ(e.Dispatch(48, &id, &value, 0, 0.0f), 0);
    EXPECT_EQ(e.Dispatch(15, nullptr, nullptr, 2, 0.0f), 0); // 6 has bit 2
    EXPECT_EQ(e.Dispatch(15, nullptr, nullptr, 1, 0.0f), -1);
    char path[4096];
    EXPECT_EQ(e.Dispatch(38, path, nullptr, sizeof path, 0.0f), reinterpret_cast<int64_t>(path));
    EXPECT_EQ(path[0], '/');
    EXPECT_EQ(e.Dispatch(50, nullptr, nullptr, 3, 0.0f), 0); // not a chain
    CAudioEffChain chain;
    EXPECT_EQ(chain.Dispatch(50, nullptr, nullptr, 3, 0.0f), 0);
    EXPECT_EQ(chain.Dispatch(50, nullptr, nullptr, 3, 0.0f), 3);
    EXPECT_EQ(chain.GetFormat()->groupWord & 0xFFFF, 1u); // creation options kept
}

TEST(EffectOperations, PresetNamesTitlesAndInsertion)
{
    TestEcho e;
    const float a[] = {0.5f, 0.25f};
    const float b[] = {1.0f, 0.5f};
    const float c[] = {2.0f, 1.0f};
    ASSERT_EQ(e.AddPresetForAll("--Default", a, 2, 0), 0);
    ASSERT_EQ(e.AddPresetForAll("++Hall", c, 2, 0), 0);
    ASSERT_EQ(e.InsertPresetForAll(0, "__Room", b, 2, 0), 0); // after the first
    bool dash = false, under = false;
    EXPECT_STREQ(e.GetFirstPresetName(&dash, 0), "Default");
    EXPECT_TRUE(dash);
    EXPECT_STREQ(e.GetNextPresetName(&under, &dash, 0), "Room");
    EXPECT_TRUE(under);
    EXPECT_STREQ(e.GetNextPresetTitle(&under, &dash, 0), "Hall");
    EXPECT_STREQ(e.GetNextPresetName(&under, &dash, 0), "");
    int32_t index = 0;
    EXPECT_STREQ(e.GetMatchingPresetName(&index, 0), "Default");
    EXPECT_EQ(index, 0);
    index = -100;
    EXPECT_STREQ(e.GetMatchingPresetName(&index, 0), "");
    EXPECT_NE(e.GetFlaggedPreset(0, &index), nullptr);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(e.ApplyFlaggedPreset(0), 0);
    EXPECT_EQ(e.GetParameterValueById(0), 2.0f);
    EXPECT_TRUE(e.HasPresetList(0));
    EXPECT_FALSE(e.HasPresetList(1));
    EXPECT_TRUE(e.HasPreset(2, 0));
    EXPECT_FALSE(e.HasPreset(3, 0));
    EXPECT_EQ(e.InsertPresetForAll(9, "Tail", a, 2, 0), 0); // beyond the list: at the end
    EXPECT_STREQ(e.GetPresetName(3, 0), "Tail");
    EXPECT_EQ(e.CreatePreset(nullptr, a, nullptr, 2), nullptr);
}

TEST(EffectOperations, DataBuffers)
{
    TestEcho e;
    EXPECT_EQ(e.GetDataBufferSize(5), 8);
    EXPECT_EQ(e.GetDataBufferElementCount(5), 2);
    EXPECT_EQ(e.GetDataBufferSize(99), -1);
    EXPECT_TRUE(e.TestDataBufferFlags(5, 0x2));
    EXPECT_FALSE(e.TestDataBufferFlags(5, 0x4));
    EXPECT_EQ(e.GrowDataBuffer(5, 4), 12);

    int32_t size = 0, id = 0;
    char name[8];
    // 14 bytes are 3 whole elements of 4: 12 bytes do not cover 14, so nothing is answered.
    EXPECT_EQ(e.GetDataBuffer(5, &size, 14, &id, name, sizeof name), nullptr);
    EXPECT_EQ(size, -1);
    auto* data = static_cast<uint8_t*>(e.GetDataBuffer(5, &size, 16, &id, name, sizeof name));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 16);
    EXPECT_STREQ(name, "Curve");
    EXPECT_EQ(id, 5);
    EXPECT_EQ(data[0], 1); // the initial contents
    EXPECT_EQ(data[3], 4);
    EXPECT_EQ(e.ReleaseDataBuffer(5), 0);
    EXPECT_EQ(e.ReleaseDataBuffer(77), AE_ERR_FAILED);

    // Writes: at an offset with a stride, exact resizing, the shadow block.
    const uint8_t bytes[4] = {9, 8, 7, 6};
    EXPECT_EQ(e.WriteDataBufferEx(5, bytes, 4, 2, 4, false, false), 0);
    data = static_cast<uint8_t*>(e.GetDataBuffer(5, &size, 0, nullptr, nullptr, 0));
    EXPECT_EQ(size, 16);
    EXPECT_EQ(data[8], 9);
    e.ReleaseDataBuffer(5);
    EXPECT_EQ(e.WriteDataBuffer(5, bytes, 4, true), 0);
    EXPECT_EQ(e.GetDataBufferSize(5), 4);
    EXPECT_EQ(e.WriteDataBuffer(99, bytes, 4, true), AE_ERR_FAILED);
    EXPECT_EQ(e.WriteDataBuffer(99, bytes, 0, true), 0);
    EXPECT_EQ(e.WriteDataBufferEx(5, bytes, 4, 0, 1, false, true), 0);
    EXPECT_EQ(e.GetDataBufferSize(5), 4); // the data itself is untouched

    // Text buffers.
    EXPECT_EQ(e.SetDataBufferString("Hello", 6, false), 6);
    EXPECT_EQ(e.SetDataBufferString("Hello", 5, false), 0); // not a text buffer
    char text[4];
    e.GetDataBufferString(text, 6, sizeof text);
    EXPECT_STREQ(text, "Hel");

    // Reset gives the initial contents back.
    e.Reset();
    EXPECT_EQ(e.GetDataBufferSize(5), 4);
    data = static_cast<uint8_t*>(e.GetDataBuffer(5, &size, 0, nullptr, nullptr, 0));
    EXPECT_EQ(data[0], 1);
    e.ReleaseDataBuffer(5);

    // Display data: one exclusive holder; the record points back at its buffer.
    void* record = e.LockDisplayData(true);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(e.LockDisplayData(true), nullptr);
    void* shared = e.LockDisplayData(false);
    EXPECT_EQ(shared, record);
    e.UnlockDisplayData(shared);
    e.UnlockDisplayData(record);
    EXPECT_NE(e.LockDisplayData(true), nullptr);
    EXPECT_TRUE(e.ResetDisplayData());

    // Copies take the data buffers along.
    EXPECT_EQ(e.WriteDataBuffer(5, bytes, 4, true), 0);
    IAudioEffect* copy = e.Clone(4);
    ASSERT_NE(copy, nullptr);
    data = static_cast<uint8_t*>(copy->GetDataBuffer(5, &size, 0, nullptr, nullptr, 0));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], 9);
    copy->ReleaseDataBuffer(5);
    TestEcho target;
    EXPECT_EQ(e.ExportDataBuffers(&target), 0);
    EXPECT_EQ(target.GetDataBufferSize(5), 8); // not exact: the larger block stays
    data = static_cast<uint8_t*>(target.GetDataBuffer(5, &size, 0, nullptr, nullptr, 0));
    EXPECT_EQ(data[0], 9);
    target.ReleaseDataBuffer(5);
    EXPECT_EQ(target.CopyDataBuffersFrom(nullptr, -1), AE_ERR_FAILED);
    copy->Release();
}

TEST(EffectOperations, SettingsChangesAndWaiting)
{
    TestEcho e;
    EXPECT_EQ(e.RequestSettingsChange(0, 0), AE_ERR_RANGE);
    EXPECT_EQ(e.ChangeSettings(0, 0), 0);
    EXPECT_EQ(e.prepared, 0); // no hook ran
    EXPECT_EQ(e.ChangeSettings(3, 1), 0);
    EXPECT_EQ(e.changes, 1);
    EXPECT_EQ(e.GetSuspendCount(), 0);
    EXPECT_FALSE(e.TestStateFlag(EFFECT_SUSPENDED));
    // Not locally playing: the queued mask is applied at once.
    EXPECT_EQ(e.RequestSettingsChange(0x40, 0), 0);
    EXPECT_EQ(e.appliedB, 0x40u);
    EXPECT_EQ(e.changes, 2);

    // An audio thread never sleeps in WaitForCalcEnd.
    int32_t fromAudio = 0;
    std::thread audio([&] {
        SetPlayThreadId(GetCurrentThreadId());
        fromAudio = e.WaitForCalcEnd();
        SetPlayThreadId(0);
    });
    audio.join();
    EXPECT_EQ(fromAudio, 1000);
    EXPECT_EQ(e.WaitForCalcEnd(), 1000); // not calculating: over after the first sleep
}

TEST(EffectOperations, ChainByTypeAndAtIndex)
{
    auto* chain = new CAudioEffChain();
    chain->AddEffect(new TestGain(1.0f));
    chain->AddEffect(new TestGain(2.0f, 501));
    EXPECT_EQ(chain->AddEffectByType(3), 0); // "no effect" from the factory
    EXPECT_EQ(chain->GetEffectCount(), 3);
    auto* fresh = new TestGain(4.0f, 503);
    EXPECT_EQ(chain->ReplaceEffectAt(1, fresh), fresh);
    EXPECT_EQ(chain->GetEffectAt(1), fresh);
    EXPECT_EQ(chain->ReplaceEffectAt(7, fresh), nullptr);
    EXPECT_EQ(chain->AddEffect(new TestGain(1.0f)), 0);
    EXPECT_EQ(chain->GetBandCount(), 0);
    CAudioEffect single(0, 0);
    EXPECT_EQ(single.AddEffectByType(3), AE_ERR_NOT_A_CHAIN);
    EXPECT_EQ(single.ReplaceEffectAt(0, nullptr), nullptr);
    chain->PurgeRemovedEffects();
    chain->Release();
}

TEST(EffectOperations, ChainFromTypeList)
{
    const int32_t none[] = {3};
    EXPECT_EQ(CreateEffectChainFromTypes(nullptr, 2, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateEffectChainFromTypes(none, 0, nullptr, nullptr), nullptr);
    EffectFormat f;
    f.contextKind = 4;
    const int32_t types[] = {3, 0, 302, 3};
    IAudioEffect* chain = CreateEffectChainFromTypes(types, 4, &f, &CAudioHost::Instance());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetEffectClass(), AE_CLASS_CHAIN);
    EXPECT_EQ(chain->GetEffectCount(), 3);
    EXPECT_EQ(chain->GetEffectAt(1)->GetEffectType(), 302);
    EXPECT_EQ(chain->GetHost(), &CAudioHost::Instance());
    chain->Release();
}
