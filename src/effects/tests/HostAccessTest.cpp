#include "effects/HostAccess.h"
#include "TestEffects.h"
#include "model/base/ModelHooks.h"
#include "dsp/BounceState.h"
#include "osal/seams/AppServices.h"
#include "model/store/VPointer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
template <class T>
T* Access(int32_t id)
{
    return static_cast<T*>(CAudioHost::Instance().GetAccess(id));
}

// A sample pointer over a caller's bytes (no page crossing within them).
VPointer PointerOver(uint8_t* bytes, int32_t size, int32_t format)
{
    VPointer vp{};
    vp.vp_Format = format;
    vp.vp_Current = bytes;
    vp.vp_BlockStart = bytes;
    vp.vp_Limit = bytes + size + format; // the last value is read without a crossing
    return vp;
}

int32_t settingMultiSelect = 0;
int32_t TestFactorSetting(int32_t id)
{
    return id == kSettingMultiSelectEffects ? settingMultiSelect : 0;
}
} // namespace

TEST(HostAccess, EveryBuiltIdHasItsOwnObjectFromTheStart)
{
    CAudioHost& host = CAudioHost::Instance();
    for (int32_t id : {1, 3, 10, 11, 15, 27, 30, 37})
        EXPECT_NE(host.GetAccess(id), nullptr) << id;
    EXPECT_NE(host.GetAccess(10), host.GetAccess(37));
    EXPECT_NE(host.GetAccess(11), host.GetAccess(30));
    EXPECT_EQ(host.GetAccess(12), nullptr);
    EXPECT_EQ(host.GetAccess(12), nullptr); // asked again, still nothing
}

TEST(HostAccess, SampleAccessReadsAndSkips)
{
    auto* samples = Access<ISampleAccess>(1);
    TrackHandle empty;
    EXPECT_EQ(samples->CreateTrackSamplePointer(&empty, 0, VP_READ, __FILE__, __LINE__, 0), nullptr);
    EXPECT_EQ(samples->CreateTrackSamplePointer(nullptr, 0, VP_READ, __FILE__, __LINE__, 0), nullptr);
    samples->SkipSample(nullptr);
    samples->FreeTrackSamplePointer(nullptr, __FILE__, __LINE__);
    EXPECT_EQ(samples->Reserved(), 0);

    uint8_t bytes8[3] = {1, 0xFF, 0x80};
    VPointer vp8 = PointerOver(bytes8, 3, 1);
    EXPECT_EQ(samples->ReadSampleFloat(&vp8), 256.0f); // 8-bit 1 in 16-bit scale
    EXPECT_EQ(samples->ReadSampleInt(&vp8), -1);       // sign-extended
    EXPECT_EQ(vp8.vp_Current, bytes8 + 2);
    samples->SkipSample(&vp8);
    EXPECT_EQ(vp8.vp_Current, bytes8 + 3);

    const float stored = 0.5f;
    uint8_t bytes32[4];
    std::memcpy(bytes32, &stored, 4);
    VPointer vp32 = PointerOver(bytes32, 4, 4);
    int32_t bits = 0;
    std::memcpy(&bits, &stored, 4);
    EXPECT_EQ(samples->ReadSampleInt(&vp32), bits); // 32-bit values come raw
    vp32 = PointerOver(bytes32, 4, 4);
    EXPECT_EQ(samples->ReadSampleFloat(&vp32), 16384.0f);
}

TEST(HostAccess, ChunkFileAccessWritesAndReadsRiffChunks)
{
    auto* mmio = Access<IMmioAccess>(27);
    const std::string path =
        (std::filesystem::temp_directory_path() / ("halmora_fx_mmio_" + std::to_string(getpid()) + ".bin")).string();
    std::string mutablePath = path;
    HMMIO out = mmioOpen(mutablePath.data(), nullptr, MMIO_CREATE | MMIO_WRITE);
    ASSERT_NE(out, nullptr);
    MMCKINFO form{};
    form.fccType = mmioFOURCC('T', 'E', 'S', 'T');
    ASSERT_EQ(mmio->CreateChunk(out, &form, MMIO_CREATERIFF), 0u);
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmio->CreateChunk(out, &data, 0), 0u);
    EXPECT_EQ(mmio->WriteChunkData(out, "effects", 7), 7);
    EXPECT_EQ(mmio->AscendChunk(out, &data, 0), 0u);
    EXPECT_EQ(mmio->AscendChunk(out, &form, 0), 0u);
    mmioClose(out, 0);

    HMMIO in = mmioOpen(mutablePath.data(), nullptr, MMIO_READ);
    ASSERT_NE(in, nullptr);
    MMCKINFO readForm{};
    readForm.fccType = mmioFOURCC('T', 'E', 'S', 'T');
    ASSERT_EQ(mmio->DescendChunk(in, &readForm, nullptr, MMIO_FINDRIFF), 0u);
    MMCKINFO readData{};
    readData.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmio->DescendChunk(in, &readData, &readForm, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(readData.cksize, 7u);
    char text[8] = {};
    EXPECT_EQ(mmio->ReadChunkData(in, text, 7), 7);
    EXPECT_STREQ(text, "effects");
    mmioClose(in, 0);
    std::filesystem::remove(path);
}

TEST(HostAccess, AudioObjectAccessOnChains)
{
    auto* objects = Access<IAudioObjectAccess2>(37);
    auto* chain = new CAudioEffChain();
    auto* combined = new TestGain(1.0f, 150);
    combined->SetParameterValueById(0, 1.0f);
    chain->AddEffect(combined);
    auto* single = new TestGain(1.0f, 148);
    chain->AddEffect(single);

    EXPECT_EQ(objects->FindChainEffect(chain, 0), nullptr);
    EXPECT_EQ(objects->FindChainEffect(single, 148), nullptr); // not a chain
    EXPECT_EQ(objects->FindChainEffect(chain, 148), single);
    EXPECT_EQ(objects->AsEffectChain(chain), chain);
    EXPECT_EQ(objects->AsEffectChain(single), nullptr);
    EXPECT_FALSE(objects->MarkChainModified(single));
    EXPECT_EQ(objects->GetResampleEffectType(), 149);
    EXPECT_EQ(objects->PassValue1(1.0f, 2.0f, 3.5), 3.5);
    EXPECT_TRUE(objects->SetChainEffectParameter(chain, 148, 0, 2.5f, false));
    EXPECT_EQ(single->GetParameterValueById(0), 2.5f);
    EXPECT_FALSE(objects->SetChainEffectParameter(chain, 149, 0, 2.5f, false));
    // No active project: every kind answers 0.
    EXPECT_EQ(objects->GetEffectContextValue(single, 2, 0), 0.0);

    // The combined effect's mode parameter selects a part; 0.5 selects none.
    combined->AddParameterForTest(5, 0.5f);
    EXPECT_EQ(objects->TempoPitchChainCommand(0, chain, nullptr, 0, false), nullptr);
    EXPECT_FALSE(chain->TestStateFlag(EFFECT_OBJECT_RESTART));
    combined->SetParameterValueById(5, 1.0f);
    EXPECT_EQ(objects->TempoPitchChainCommand(0, chain, nullptr, 0, false), chain);
    EXPECT_TRUE(chain->TestStateFlag(EFFECT_OBJECT_RESTART));
    EXPECT_EQ(objects->TempoPitchChainCommand(5, chain, nullptr, 0, false), nullptr);
    chain->Release();
}

TEST(HostAccess, WorkProgressGoesToTheStatusBarUnlessABounceRuns)
{
    static std::string text;
    static int64_t last = -1;
    static int32_t ends = 0;
    halmora::seams::AppServices app{};
    app.beginStatusProgress = [](int64_t, int64_t, const char* t) { text = t != nullptr ? t : "(none)"; };
    app.closeStatusProgress = [] { ++ends; };
    app.setStatusProgress = [](int64_t value, bool) { last = value; };
    halmora::seams::ScopedInstall<halmora::seams::AppServices> appInstalled(app);
    auto* work = Access<IWorkSimpleAccess>(3);
    work->BeginWork(0, 100, 1, 0, 0);
    EXPECT_EQ(text, "Analysing noise...");
    work->BeginWork(0, 100, 7, 0, 0);
    EXPECT_EQ(text, "(none)");
    work->SetWorkProgress(40, 1, 0);
    EXPECT_EQ(last, 40);
    halmora::SetBounceStateWord(1);
    work->SetWorkProgress(60, 0, 0);
    work->EndWork();
    EXPECT_EQ(last, 40);
    EXPECT_EQ(ends, 0);
    halmora::SetBounceStateWord(0);
    work->EndWork();
    EXPECT_EQ(ends, 1);
}

TEST(HostAccess, MultiSelectEditsAreTakenAtMostEvery100Ms)
{
    halmora::model::ModelHooks hooks{};
    hooks.factorSetting = TestFactorSetting;
    const halmora::model::ModelHooks previous = halmora::seams::Install(hooks);
    auto* select = Access<IMultiSelectAccess2>(30);
    TestGain eq(1.0f, 102);

    settingMultiSelect = 0;
    eq.SetStateFlag(EFFECT_MODIFIED);
    EXPECT_EQ(select->OnEffectEdited(&eq, nullptr, nullptr, nullptr, 0x20000), 0); // switched off
    settingMultiSelect = 2;
    EXPECT_EQ(select->OnEffectEdited(&eq, nullptr, nullptr, nullptr, 0), 0); // not from the editor
    usleep(110 * 1000);
    EXPECT_EQ(select->OnEffectEdited(&eq, nullptr, nullptr, nullptr, 0x20000), 1);
    EXPECT_FALSE(eq.TestStateFlag(EFFECT_MODIFIED)); // the mark was taken
    eq.SetStateFlag(EFFECT_MODIFIED);
    EXPECT_EQ(select->OnEffectEdited(&eq, nullptr, nullptr, nullptr, 0x20000), 0); // within 100 ms
    EXPECT_TRUE(eq.TestStateFlag(EFFECT_MODIFIED));

    // A track effect of another type is not carried over without bit 2; mode 0 answers false.
    TestGain other(1.0f, 500);
    EXPECT_FALSE(select->ApplyToSelection(&other, 1));
    EXPECT_FALSE(select->ApplyToSelection(&eq, 0));
    halmora::seams::Install(previous);
}
