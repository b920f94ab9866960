// Wave projects made through the program's own creation, and an independent model of their audio
// as plain arrays of the stored values, for the edit and undo tests.
#pragma once

#include "SampleStoreTestSupport.h"
#include "osal/PathUtils.h"
#include "model/projects/DiskSpace.h"
#include "edit/EditServicesInstall.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/base/SettingsTable.h"
#include "model/program/TempFolder.h"
#include "model/projects/DiskSpace.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/NewProjekt.h"
#include "model/seams/DocumentServices.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleCancel.h"
#include "model/store/SampleMoves.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/VPointer.h"
#include "platform/base/ServiceTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace edittest
{
using namespace halmora::model;
// One track's stored values (8-bit and 16-bit as integers, floats as they are), interleaved.
struct ModelTrack
{
    std::vector<float> values;
    int32_t channels = 1;
    int32_t format = 2; // bytes per value
};

struct ModelProject
{
    std::vector<ModelTrack> tracks;
    int64_t length = 0;
};

// The value as another format stores it (through the 16-bit scale; integers clipped and truncated).
inline float ConvertValue(float raw, int32_t from, int32_t to)
{
    const float scaled = from == 1 ? raw * 256.0f : from == 2 ? raw : raw * 32768.0f;
    if (to == 4)
        return scaled / 32768.0f;
    const float x = to == 1 ? scaled / 256.0f : scaled;
    const float lo = to == 1 ? -128.0f : -32768.0f;
    const float hi = to == 1 ? 127.0f : 32767.0f;
    return std::trunc(std::clamp(x, lo, hi));
}

// What a wave project is made of.
struct WaveShape
{
    const char* name;
    int32_t bits;
    int32_t tracks;
    bool stereo;
    bool disk;
};

inline int32_t FormatOfBits(int32_t bits) { return bits <= 8 ? 1 : bits <= 16 ? 2 : 4; }

inline std::vector<SampleInfo*> Tracks(ProjektInfo* p)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

inline std::vector<float> ReadTrack(SampleInfo* si)
{
    std::vector<float> values;
    if (si->si_Length == 0)
        return values;
    VPointer* vp = CreateSamplePointer(si, 0, VP_READ, __FILE__, __LINE__, 0);
    if (!vp)
        return values;
    values.reserve(static_cast<size_t>(si->si_Length));
    for (int64_t i = 0; i < si->si_Length; ++i)
        values.push_back(ReadSampleRaw(vp));
    FreeVPointer(vp, __FILE__, __LINE__);
    return values;
}

inline void WriteTrack(SampleInfo* si, const std::vector<float>& values)
{
    VPointer* vp = CreateSamplePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    ASSERT_NE(vp, nullptr);
    for (float v : values)
        WriteSampleRaw(vp, v);
    FreeVPointer(vp, __FILE__, __LINE__);
}

inline ModelProject Snapshot(ProjektInfo* p)
{
    ModelProject m;
    m.length = p->pi_Length;
    for (SampleInfo* si : Tracks(p))
        m.tracks.push_back({ReadTrack(si), si->si_Channels, si->si_ValueSize});
    return m;
}

// Bit for bit (floats compared by their bits through ==, no tolerance), with the first difference named.
inline ::testing::AssertionResult SameAudio(const ModelProject& expected, const ModelProject& actual)
{
    if (expected.length != actual.length)
        return ::testing::AssertionFailure() << "length " << actual.length << ", expected " << expected.length;
    if (expected.tracks.size() != actual.tracks.size())
        return ::testing::AssertionFailure() << "track count differs";
    for (size_t t = 0; t < expected.tracks.size(); ++t)
    {
        const auto& e = expected.tracks[t].values;
        const auto& a = actual.tracks[t].values;
        if (e.size() != a.size())
            return ::testing::AssertionFailure() << "track " << t << " holds " << a.size() << " values, expected "
                                                 << e.size();
        for (size_t i = 0; i < e.size(); ++i)
            if (!(e[i] == a[i]))
                return ::testing::AssertionFailure() << "track " << t << " value " << i << " is " << a[i]
                                                     << ", expected " << e[i];
    }
    return ::testing::AssertionSuccess();
}

inline bool HugeFreeSpace(const char*, int64_t* bytes)
{
    *bytes = int64_t{1} << 50;
    return true;
}

// A store with pools and pages (as after start-up), the edit owner installed, temporary files in a
// folder of the test's own, scripted prompts and a settings file of the test's own.
class WaveEditFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store_ = halmora::model::test::StartRunStore();
        previousPrompts_ = InstallPromptBackend(&script_);
        SetPromptMainThread();
        SetTempFolderRoot(dir_.path().c_str());
        halmora::model::SetSettingsProgramProfile((dir_ / "program.ini").c_str());
        halmora::model::WriteSettingsInt("", "Factors", "PhysicalUndoLevels", 100);
        SetFreeBytesProbeForTesting(&HugeFreeSpace);
        ResetSampleCancelState();
        halmora::seams::Install(ProvidedEditServices());
    }

    void TearDown() override
    {
        SetFreeBytesProbeForTesting(nullptr);
        // Virtual projects first: their objects hold use counts of the wave projects' tracks.
        while (ListNode* n = GetHead(&store_->sb_PLProjekts.cl_List))
            DeleteProjekt(static_cast<ProjektInfo*>(n));
        while (ListNode* n = GetHead(&store_->sb_Projekts.cl_List))
            DeleteProjekt(static_cast<ProjektInfo*>(n));
        FreePagePool();
        EXPECT_EQ(script_.Remaining(), 0u);
        InstallPromptBackend(previousPrompts_ == InteractivePromptBackend() ? nullptr : previousPrompts_);
        SetTempFolderRoot(nullptr);
        halmora::model::SetSettingsProgramProfile(nullptr);
        ResetSampleCancelState();
        halmora::seams::ResetAllTables();
        g_ProjectStore = nullptr;
        // The pools keep their blocks for the run, as in the program.
    }

    // A virtual project "Song.ZEZ" in the test folder with `tracks` tracks and no master track;
    // the document owner's new-project command is the model's, as the relinking code needs it.
    ProjektInfo* MakeZez(int32_t tracks)
    {
        halmora::seams::DocumentServices document{};
        document.runNewProjectCommand = [](NewProjekt* np) { return CreateProjekt(np); };
        halmora::seams::Install(document);
        NewProjekt request{};
        request.np_Kind = PI_KIND_ZEZ;
        request.np_Tracks = tracks;
        request.np_SampleRate = 48000;
        request.np_Bits = 32;
        request.np_Options = NPO_NO_MASTER_TRACK;
        char name[] = "Song.ZEZ";
        char folder[MAX_PATH];
        std::snprintf(folder, sizeof folder, "%s/", dir_.path().c_str());
        request.np_Name = name;
        request.np_ProjektDir = folder;
        return CreateProjekt(&request);
    }

    ProjektInfo* MakeWave(const WaveShape& shape, int64_t frames, const char* name = "Take")
    {
        NewProjekt request{};
        request.np_Kind = PI_KIND_WAVE;
        request.np_Tracks = shape.tracks;
        request.np_Length = frames;
        request.np_Bits = shape.bits;
        request.np_SampleFlags = (shape.disk ? (NPS_HARD_DISK | NPS_WAVE_FILES | SI_KIND_NEW_FILE) : NPS_RAM)
                                 | (shape.stereo ? SI_STEREO : 0);
        request.np_SampleRate = 48000;
        request.np_Tempo = 120.0;
        request.np_Options = NPO_NEVER_REUSE | NPO_NO_OVERVIEW;
        char file[MAX_PATH];
        std::snprintf(file, sizeof file, "%s%s", name, shape.disk ? ".HDP" : ".rap");
        char folder[MAX_PATH];
        std::snprintf(folder, sizeof folder, "%s/", dir_.path().c_str());
        request.np_Name = file;
        request.np_ProjektDir = folder;
        return CreateProjekt(&request);
    }

    // Fills every track with a pattern of its format that reaches both ends of its range.
    static void FillPattern(ProjektInfo* p, uint32_t seed)
    {
        for (SampleInfo* si : Tracks(p))
        {
            std::vector<float> values(static_cast<size_t>(si->si_Length));
            uint32_t x = seed++ * 2654435761u + 1;
            for (auto& v : values)
            {
                x = x * 1664525u + 1013904223u;
                const int32_t r = static_cast<int32_t>(x >> 16) - 32768;
                v = si->si_ValueSize == 1 ? static_cast<float>(r >> 8)
                    : si->si_ValueSize == 2 ? static_cast<float>(r)
                                            : static_cast<float>(r) / 32768.0f;
            }
            WriteTrack(si, values);
        }
    }

    halmora::model::test::SampleTempDir dir_;
    ProjectStore* store_ = nullptr;
    ScriptedPromptBackend script_{[](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; }};
    PromptBackend* previousPrompts_ = nullptr;
};
} // namespace edittest
