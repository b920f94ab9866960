// What the tests of whole multitrack recordings share: the record engine fixture with the edit
// operations' object split as it works on plain objects (edit lies above the record engine and is
// not linked into its tests), multitrack projects, arming, the start
// through the engine's own StartMultiRecord, and readers of objects, undo steps and overviews.
#pragma once

#include "RecordEngineFixture.h"

#include "model/program/CurrentProject.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/seams/EditServices.h"
#include "model/base/ExecListOps.h"
#include "model/base/SettingsTable.h"
#include "platform/base/ServiceTable.h"
#include "platform/profile/PrivateProfile.h"
#include "recording/RecordFinish.h"
#include "recording/RecordMultiUnits.h"

#include <optional>

namespace recordprojecttest
{
using namespace recordenginetest;
using namespace recordtest;

constexpr uint32_t kObjectRecording = 0x400;

inline PlayListEntry* TestSplit(ProjektInfo*, SampleInfo* track, PlayListEntry* o, int64_t at)
{
    PlayListEntry* right = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    right->ple_StartZeit = at;
    right->ple_EndZeit = o->ple_EndZeit;
    right->ple_SourceStart = o->ple_SourceStart + (at - o->ple_StartZeit);
    right->ple_SourceEnd = o->ple_SourceEnd;
    right->ple_SI = o->ple_SI;
    right->ple_GroupNumber = o->ple_GroupNumber;
    o->ple_SourceEnd = right->ple_SourceStart;
    o->ple_EndZeit = at;
    InsertNodeAfterLocked(&track->si_Objects, right, o, &track->si_ObjectCount, 0);
    return right;
}

class RecordProjectFixture : public RecordEngineFixture
{
protected:
    void SetUp() override
    {
        RecordEngineFixture::SetUp();
        halmora::seams::EditServices e = halmora::seams::Edit();
        e.splitObjectAtPosition = TestSplit;
        edit.emplace(e);
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < 8; ++i)
        {
            RecordUnit* u = GetRecordUnit(i);
            if (u->ru_BufCount || u->ru_hWaveIn)
                CloseAudioInUnit(u);
            u->ru_Proj = nullptr;
        }
        // Deleting a multitrack project closes the take projects only it used: the cache lets
        // go of them first, and the fixture deletes only those still open.
        for (ProjektInfo* p : takes)
            for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
                ReleaseSampleCache(static_cast<SampleInfo*>(n));
        for (ProjektInfo* p : zez)
            modelproject::DeleteChannelProject(p);
        std::erase_if(takes, [](ProjektInfo* p) { return !IsOpenProject(p, 1); });
        edit.reset();
        RecordEngineFixture::TearDown();
    }
    ProjektInfo* Zez(int32_t tracks)
    {
        ProjektInfo* p = modelproject::NewChannelProject(tracks, 48000, 0, root + "/", channels);
        zez.push_back(p);
        return p;
    }
    static void Arm(SampleInfo* track, int32_t input, int32_t mode)
    {
        track->si_TrackFlags |= kRecordArmed;
        track->si_RecInput = input;
        track->si_RecChannelMode = mode;
    }
    // The multitrack start: the units of the project's armed tracks opened, bound to their takes,
    // preloaded and started (blocks of 4096 frames, as the device buffers).
    void StartProject(ProjektInfo* p, uint32_t flags = 0)
    {
        WritePrivateProfileStringA("Factors", "RecordTransferBuffer", "4096", halmora::model::SettingsProgramProfile());
        StartMultiRecord(p, 48000, flags);
        RecordSessionState& s = GetRecordSession();
        ASSERT_TRUE(s.recordRunning.load());
        ASSERT_TRUE(s.recordingOpen.load());
        ASSERT_EQ(s.recordedProject.load(), p);
        for (int32_t i = 0; i < 4; ++i)
            for (ProjektInfo* t : GetRecordUnit(i)->ru_PI)
                if (t && std::find(takes.begin(), takes.end(), t) == takes.end())
                    takes.push_back(t);
        ASSERT_EQ(GetRecordUnit(0)->ru_State.load(), RU_STATE_STARTED);
    }
    static int32_t UndoSteps(ProjektInfo* p)
    {
        int32_t n = 0;
        while (GetUndoStepAt(p, 0, n))
            ++n;
        return n;
    }
    static std::vector<PlayListEntry*> Objects(SampleInfo* track)
    {
        std::vector<PlayListEntry*> v;
        for (ListNode* o = GetHead(&track->si_Objects); o; o = GetSucc(o))
            v.push_back(static_cast<PlayListEntry*>(o));
        return v;
    }
    static std::vector<float> Level(SampleInfo* level)
    {
        std::vector<float> values;
        if (!level || level->si_Length <= 0)
            return values;
        VPointer* r = CreateVPointer(level, 0, VP_READ, level->si_ValueSize, __FILE__, __LINE__, 1, nullptr);
        for (int64_t i = 0; r && i < level->si_Length; ++i)
            values.push_back(ReadSampleRaw(r));
        FreeVPointer(r, __FILE__, __LINE__);
        return values;
    }

    std::vector<std::unique_ptr<MixerChannel>> channels;
    std::vector<ProjektInfo*> zez;
    std::optional<halmora::seams::ScopedInstall<halmora::seams::EditServices>> edit;
};
} // namespace recordprojecttest
