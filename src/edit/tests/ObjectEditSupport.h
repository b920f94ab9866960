// A virtual project over one wave source, objects placed by position, and readers of a track's
// object spans, for the object editing tests.
#pragma once

#include "model/tempo/ObjectGeometry.h"
#include "WaveEditTestSupport.h"
#include "edit/ObjectOps.h"
#include "model/records/PlayListEntry.h"
#include "model/tracks/ObjectRecords.h"
#include "model/waveviews/WaveView.h"

#include <tuple>
#include <utility>
#include <vector>

namespace edittest
{
using Span = std::pair<int64_t, int64_t>;

class ObjectEditFixture : public WaveEditFixture
{
protected:
    void SetUp() override
    {
        WaveEditFixture::SetUp();
        halmora::model::WriteSettingsInt("", "Factors", "UndoLevels", 400);
        LoadSettingsTable("", 0);
        halmora::edit::GetObjectEditOptions() = {};
        for (int32_t i = 0; i < halmora::edit::kFadePresetRows; ++i)
            halmora::edit::FadePresetTable()[i] = {};
        wave_ = MakeWave({"Source", 16, 1, false, false}, kSourceFrames, "Source");
        ASSERT_NE(wave_, nullptr);
        zez_ = MakeZez(4);
        ASSERT_NE(zez_, nullptr);
        zez_->pi_Length = 10'000'000;
    }

    void TearDown() override
    {
        EXPECT_EQ(halmora::edit::FreeDeferredObjects(), 0);
        WaveEditFixture::TearDown();
    }

    SampleInfo* Source() { return Tracks(wave_)[0]; }
    SampleInfo* Track(ProjektInfo* p, int32_t i) { return Tracks(p).at(static_cast<size_t>(i)); }
    SampleInfo* Track(int32_t i) { return Track(zez_, i); }

    // An object [start, end) playing the source from sourceStart, linked in start order.
    PlayListEntry* AddTo(ProjektInfo* p, int32_t track, int64_t start, int64_t end, int64_t sourceStart = 0,
                       DWORD flags = 0, SHORT group = 0)
    {
        PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
        o->ple_StartZeit = start;
        o->ple_EndZeit = end;
        o->ple_SavedEnd = end;
        o->ple_SourceStart = sourceStart;
        o->ple_SourceEnd = sourceStart + (end - start);
        // The fade anchors follow the (empty) fades, as on every object the program makes.
        UpdateFadeInAnchor(o);
        UpdateFadeOutAnchor(o);
        o->ple_SI = Source();
        o->ple_SourceProjekt = wave_;
        o->ple_Flags |= flags;
        o->ple_GroupNumber = group;
        IncrementUseCount(Source());
        SampleInfo* t = Track(p, track);
        ListNode* after = nullptr;
        for (ListNode* n = GetHead(&t->si_Objects); n; n = GetSucc(n))
            if (static_cast<PlayListEntry*>(n)->ple_StartZeit <= start)
                after = n;
        InsertNodeAfterLocked(&t->si_Objects, o, after, &t->si_ObjectCount, 0);
        return o;
    }
    PlayListEntry* Add(int32_t track, int64_t start, int64_t end, int64_t sourceStart = 0, DWORD flags = 0,
                       SHORT group = 0)
    {
        return AddTo(zez_, track, start, end, sourceStart, flags, group);
    }

    static std::vector<PlayListEntry*> Objects(SampleInfo* t)
    {
        std::vector<PlayListEntry*> all;
        for (ListNode* n = GetHead(&t->si_Objects); n; n = GetSucc(n))
            all.push_back(static_cast<PlayListEntry*>(n));
        return all;
    }
    static std::vector<Span> Spans(SampleInfo* t)
    {
        std::vector<Span> spans;
        for (PlayListEntry* o : Objects(t))
            spans.emplace_back(o->ple_StartZeit, o->ple_EndZeit);
        return spans;
    }
    std::vector<Span> Spans(int32_t track) { return Spans(Track(track)); }
    static std::vector<bool> Selection(SampleInfo* t)
    {
        std::vector<bool> selected;
        for (PlayListEntry* o : Objects(t))
            selected.push_back((o->ple_Flags & halmora::edit::kObjSelected) != 0);
        return selected;
    }

    // A second virtual project beside the first (group numbers are unique across both).
    ProjektInfo* MakeOtherZez(int32_t tracks = 2)
    {
        NewProjekt request{};
        request.np_Kind = PI_KIND_ZEZ;
        request.np_Tracks = tracks;
        request.np_SampleRate = 48000;
        request.np_Bits = 32;
        request.np_Options = NPO_NO_MASTER_TRACK | NPO_NEVER_REUSE;
        char name[] = "Other.ZEZ";
        char folder[MAX_PATH];
        std::snprintf(folder, sizeof folder, "%s/", dir_.path().c_str());
        request.np_Name = name;
        request.np_ProjektDir = folder;
        ProjektInfo* p = CreateProjekt(&request);
        p->pi_Length = 10'000'000;
        return p;
    }

    static constexpr int64_t kSourceFrames = 1'000'000;
    ProjektInfo* wave_ = nullptr;
    ProjektInfo* zez_ = nullptr;
};
} // namespace edittest
