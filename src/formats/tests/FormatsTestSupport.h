// Helpers of the format tests: files made by outside tools, a reader's whole output, and a
// data model with its pools for the tests that need projects and tracks.
#pragma once

#include "FormatsTestTracks.h"
#include "SampleStoreTestSupport.h"

#include "formats/AcmReader.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/records/NewProjekt.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/records/StorePools.h"
#include "model/tracks/SampleLife.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halmora::formats::test
{
using halmora::model::test::ReadWholeFile;
using halmora::model::test::SampleRunTool;
using halmora::model::test::SampleTempDir;
using halmora::model::test::SampleToolExists;
using halmora::model::test::WriteWholeFile;

inline bool HaveTools(std::initializer_list<const char*> tools)
{
    for (const char* t : tools)
        if (!SampleToolExists(t))
            return false;
    return true;
}

// A PCM (tag 1) or float (tag 3) format record.
inline WAVEFORMATEX TestWaveFormat(WORD tag, WORD bits, WORD channels, DWORD rate)
{
    WAVEFORMATEX f{};
    f.wFormatTag = tag;
    f.wBitsPerSample = bits;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// Runs a tool and expects success; the output.
inline std::string RunTool(const std::vector<std::string>& argv)
{
    auto out = SampleRunTool(argv);
    EXPECT_TRUE(out.has_value()) << argv[0] << " " << (argv.size() > 1 ? argv[1] : "");
    return out.value_or(std::string());
}

// Everything a reader delivers from frame 0, read in pieces of `pieceFrames`.
inline std::vector<BYTE> ReadAll(AudioReader2* reader, int32_t pieceFrames = 4096)
{
    AudioFormatInfo info{};
    std::vector<BYTE> out;
    if (reader->GetFormat(&info, 0) != S_OK)
        return out;
    const int32_t align = info.format.nBlockAlign;
    std::vector<BYTE> piece(static_cast<size_t>(pieceFrames) * align);
    for (int64_t frame = 0; frame < info.length;)
    {
        int32_t bytes = static_cast<int32_t>(piece.size());
        if (reader->ReadSamples(frame, piece.data(), &bytes, 0) != S_OK || bytes <= 0)
            break;
        out.insert(out.end(), piece.begin(), piece.begin() + bytes);
        frame += bytes / align;
    }
    return out;
}

template <typename T> std::vector<T> As(const std::vector<BYTE>& bytes)
{
    std::vector<T> v(bytes.size() / sizeof(T));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
    return v;
}
template <typename T> std::vector<T> As(const std::string& bytes)
{
    std::vector<T> v(bytes.size() / sizeof(T));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
    return v;
}

// The data model's pools, made once per test program as the program makes them, and projects
// and tracks that go after each test.
class ModelFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (g_ProjectStore)
            return;
        static auto* store = new ProjectStore{};
        model::InitStorePools(&store->sb_Pools);
        model::SetStorePools(&store->sb_Pools);
        InitList(&store->sb_Projekts.cl_List, &store->sb_Projekts.cl_Count);
        InitList(&store->sb_PLProjekts.cl_List, &store->sb_PLProjekts.cl_Count);
        InitList(&store->sb_Pages.cl_List, &store->sb_Pages.cl_Count);
        g_ProjectStore = store;
    }
    void TearDown() override
    {
        for (auto& p : projekts_)
        {
            while (ListNode* node = RemHeadLocked(&p->pi_Tracks, &p->pi_Mode, -2))
                DropTrack(static_cast<SampleInfo*>(node));
            FreeMarkerList(&p->pi_Markers[0], &p->pi_MarkerCount[0]);
            FreeMarkerList(&p->pi_RangeList, &p->pi_RangeCount);
            for (char*& text : p->pi_InfoTexts)
                if (text)
                {
                    MyFree(text, 0);
                    text = nullptr;
                }
            if (p->pi_SamplerRecord)
                MyGlobalFreeMemPtr(p->pi_SamplerRecord, static_cast<int32_t>(p->pi_SamplerRecordSize), 7);
            if (p->pi_BroadcastExtension)
                MyFree(p->pi_BroadcastExtension, 0);
        }
        projekts_.clear();
    }

    ProjektInfo* MakeProjekt(LONG kind, int64_t length = 100000, LONG rate = 48000)
    {
        auto p = std::make_unique<ProjektInfo>();
        p->pi_Kind = kind;
        p->pi_Length = length;
        p->pi_SampleRate = rate;
        p->pi_Numerator = 4;
        p->pi_Denominator = 4;
        InitList(&p->pi_Tracks, &p->pi_Mode);
        InitList(&p->pi_Markers[0], &p->pi_MarkerCount[0]);
        InitList(&p->pi_Markers[1], &p->pi_MarkerCount[1]);
        InitList(&p->pi_RangeList, &p->pi_RangeCount);
        projekts_.push_back(std::move(p));
        return projekts_.back().get();
    }

    // A memory track of `values` 16-bit values with a file record named `file`.
    SampleInfo* AddTrack(ProjektInfo* p, int64_t values, LONG channels = 1, const std::string& file = "")
    {
        NewSample request{};
        request.ns_Length = values;
        request.ns_Bits = 16;
        request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM | (channels == 2 ? SI_STEREO : 0);
        SampleInfo* s = CreateSample(nullptr, &request, nullptr, 0);
        if (!s)
            return nullptr;
        s->si_Projekt = p;
        s->si_SampleRate = p->pi_SampleRate;
        auto* ext = static_cast<SiExtension*>(MyGlobalAllocMemPtr(sizeof(SiExtension), 9));
        std::memset(static_cast<void*>(ext), 0, sizeof(SiExtension));
        std::snprintf(ext->ext_FileName, sizeof ext->ext_FileName, "%s", file.c_str());
        s->si_Extension = ext;
        AddTailLocked(&p->pi_Tracks, s, &p->pi_Mode, -2);
        return s;
    }

    // An overview level of 16-bit values for the track.
    SampleInfo* AddOverview(SampleInfo* track, int64_t values)
    {
        NewSample request{};
        request.ns_Length = values;
        request.ns_Bits = 16;
        request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM;
        SampleInfo* level = CreateSample(nullptr, &request, nullptr, 0);
        track->si_Linked = level;
        return level;
    }

    static void DropTrack(SampleInfo* s) { DropTestTrack(s); }

    std::vector<std::unique_ptr<ProjektInfo>> projekts_;
};
} // namespace halmora::formats::test
