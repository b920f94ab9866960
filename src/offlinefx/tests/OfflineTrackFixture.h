// A data model for the tests of offline processing and resampling: the project store with its
// pools (set up once per test program, as in the program), and memory tracks that are deleted
// after each test.
#pragma once

#include "model/base/ExecListOps.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/store/SampleCancel.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleRecords.h"
#include "model/tracks/SampleLife.h"
#include "model/records/StorePools.h"
#include "model/store/VPointer.h"

#include <gtest/gtest.h>

#include <vector>

namespace halmora::testing
{
class OfflineTrackFixture : public ::testing::Test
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
    void SetUp() override { ResetSampleCancelState(); }
    void TearDown() override
    {
        for (SampleInfo* s : tracks_)
            DeleteSample(nullptr, s, 0);
        ResetSampleCancelState();
    }

    // A memory track of `frames` frames (interleaved when stereo), all values 0.
    SampleInfo* EmptyTrack(int32_t bits, int64_t frames, bool stereo)
    {
        NewSample request{};
        request.ns_Length = frames;
        request.ns_Bits = bits;
        request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM | (stereo ? SI_STEREO : 0);
        SampleInfo* s = CreateSample(nullptr, &request, nullptr, 0);
        if (s)
            tracks_.push_back(s);
        return s;
    }

    // Writes raw values (the track's own scale) from the start.
    static void Fill(SampleInfo* s, const std::vector<float>& values)
    {
        VPointer* vp = CreateVPointer(s, 0, VP_WRITE, s->si_ValueSize, __FILE__, __LINE__, 1, nullptr);
        ASSERT_NE(vp, nullptr);
        for (size_t i = 0; i < values.size() && static_cast<int64_t>(i) < s->si_Length; ++i)
            WriteSampleRaw(vp, values[i]);
        FreeVPointer(vp, __FILE__, __LINE__);
    }

    // Every raw value of the track.
    static std::vector<float> Values(SampleInfo* s)
    {
        std::vector<float> v(static_cast<size_t>(s->si_Length));
        VPointer* vp = CreateVPointer(s, 0, VP_READ, s->si_ValueSize, __FILE__, __LINE__, 1, nullptr);
        for (float& x : v)
            x = ReadSampleRaw(vp);
        FreeVPointer(vp, __FILE__, __LINE__);
        return v;
    }

    std::vector<SampleInfo*> tracks_;
};
} // namespace halmora::testing
