#include "model/tracks/TrackObjectBlocks.h"
#include "model/base/ChangeChannel.h"
#include "model/records/MixerGroupEntry.h"

#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/base/ModelHooks.h"
#include "model/base/SettingsTable.h"
#include "model/store/seams/DevicesServices.h"
#include "model/seams/MidiServices.h"
#include "model/seams/MidiEditorServices.h"
#include "model/seams/OfflineFxServices.h"
#include "model/seams/TracksServices.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/tracks/Iterators.h"

#include <cstring>

namespace halmora::model::trackblocks
{
constexpr int32_t kTrackBlockMemType = 8;
constexpr int32_t kObjectBlockMemType = 1;
constexpr int32_t kSettingSilenceReleaseLength = 151;
constexpr int32_t kSilenceReleaseDefault = 32000;

// Publishes a finished block: the engines read the owner's pointer without a lock.
template <typename T>
void Publish(T** slot, T* block)
{
    __atomic_store_n(slot, block, __ATOMIC_RELEASE);
}

template <typename T>
T* Load(T* const* slot)
{
    return __atomic_load_n(slot, __ATOMIC_ACQUIRE);
}
} // namespace halmora::model::trackblocks



VelocityDynamics* GetTrackVelocityDynamics(SampleInfo* track, int32_t create)
{
    if (!track)
        return nullptr;
    if (VelocityDynamics* existing = halmora::model::trackblocks::Load(&track->si_VelocityDynamics); existing || !create)
        return existing;
    VelocityDynamics* made = halmora::seams::Midi().createVelocityDynamics();
    if (made)
        halmora::model::trackblocks::Publish(&track->si_VelocityDynamics, made);
    return made;
}

TrackSettingsBlock* GetTrackSettingsBlock(SampleInfo* track, int32_t create)
{
    if (!track || (track->si_TypeFlags & SITY_NO_SETTINGS_BLOCK))
        return nullptr;
    if (TrackSettingsBlock* existing = halmora::model::trackblocks::Load(&track->si_SettingsBlock); existing || !create)
        return existing;
    auto* block = static_cast<TrackSettingsBlock*>(MyGlobalAllocMemPtr(TRACK_SETTINGS_BLOCK_SIZE, halmora::model::trackblocks::kTrackBlockMemType));
    if (!block)
        return nullptr;
    std::memset(static_cast<void*>(block), 0, TRACK_SETTINGS_BLOCK_SIZE);
    halmora::seams::Arranger().initTrackSettingsBlock(block);
    halmora::model::trackblocks::Publish(&track->si_SettingsBlock, block);
    return block;
}

MIDI::QuantInfo* GetScoreQuantInfo(SampleInfo* track, int32_t create)
{
    if (!track)
        return nullptr;
    if (MIDI::QuantInfo* existing = halmora::model::trackblocks::Load(&track->si_ScoreQuantInfo); existing || !create)
        return existing;
    MIDI::QuantInfo* made = halmora::seams::MidiEditor().createScoreQuantInfo();
    if (made)
        halmora::model::trackblocks::Publish(&track->si_ScoreQuantInfo, made);
    return made;
}

void RaiseCurveUpdateCount(SampleInfo* track)
{
    if (TrackCurves* block = GetTrackCurves(track, 1))
        ++block->tc_ChangeCounter;
}

TrackCurves* GetTrackCurves(SampleInfo* track, int32_t create)
{
    if (!track)
        return nullptr;
    if (TrackCurves* existing = halmora::model::trackblocks::Load(&track->si_Curves); existing || !create)
        return existing;
    auto* block = static_cast<TrackCurves*>(MyGlobalAllocMemPtr(sizeof(TrackCurves), halmora::model::trackblocks::kTrackBlockMemType));
    if (!block)
        return nullptr;
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    InitList(&block->tc_Further, &block->tc_FurtherCount);
    int32_t release = halmora::model::Hooks().factorSetting(halmora::model::trackblocks::kSettingSilenceReleaseLength);
    // Before the settings table is loaded the row's default stands.
    if (!IsSettingsTableLoaded() && release == 0)
        release = halmora::model::trackblocks::kSilenceReleaseDefault;
    block->tc_SilenceReleaseLength = release;
    block->tc_LinkStart = -1;
    block->tc_LinkEnd = -1;
    block->tc_GroupCount = -1;
    halmora::model::trackblocks::Publish(&track->si_Curves, block);
    return block;
}

ObjectFadeBlock* GetObjectFadeBlock(PlayListEntry* object, int32_t create)
{
    if (!object)
        return nullptr;
    if (ObjectFadeBlock* existing = halmora::model::trackblocks::Load(&object->ple_FadeBlock); existing || !create)
        return existing;
    auto* block = static_cast<ObjectFadeBlock*>(MyGlobalAllocMemPtr(sizeof(ObjectFadeBlock), halmora::model::trackblocks::kObjectBlockMemType));
    if (!block)
        return nullptr;
    std::memset(static_cast<void*>(block), 0, sizeof *block);
    for (int32_t i = 0; i < 16; ++i)
    {
        block->ofb_OutChannel[i] = static_cast<uint8_t>(i);
        block->ofb_Program[i] = 255;
        block->ofb_Bank[i][0] = 255;
        block->ofb_Bank[i][1] = 255;
        block->ofb_ValueE[i] = 255;
    }
    block->ofb_InputChannels = 0xFFFF;
    block->ofb_Mask2 = 0xFFFF;
    halmora::model::trackblocks::Publish(&object->ple_FadeBlock, block);
    return block;
}

void FreeTrackBlocks(SampleInfo* track)
{
    if (!track)
        return;
    if (track->si_SettingsBlock)
    {
        MyGlobalFreeMemPtr(track->si_SettingsBlock, TRACK_SETTINGS_BLOCK_SIZE, halmora::model::trackblocks::kTrackBlockMemType);
        track->si_SettingsBlock = nullptr;
    }
    if (track->si_Curves)
    {
        if (TrackCurves* c = track->si_Curves; c->tc_GroupEntries)
            MyGlobalFreeMemPtr(c->tc_GroupEntries, c->tc_GroupCapacity * static_cast<int32_t>(sizeof(MixerGroupEntry)),
                               kGroupEntryMemType);
        MyGlobalFreeMemPtr(track->si_Curves, sizeof(TrackCurves), halmora::model::trackblocks::kTrackBlockMemType);
        track->si_Curves = nullptr;
    }
}

PlayListEntry* GetLastObject(SampleInfo* track)
{
    if (!track)
        return nullptr;
    return static_cast<PlayListEntry*>(GetTail(&track->si_Objects));
}

DWORD GetObjectDrawFlags(const PlayListEntry* object) { return object ? object->ple_DrawFlags : 0; }

void SetObjectDrawFlags(ProjektInfo* projekt, DWORD value, DWORD mask)
{
    if (!projekt)
        return;
    for (SiIterator t(projekt); t.current; t.Advance())
        for (PleIterator o(t.current); o.current; o.Advance())
        {
            PlayListEntry* object = o.current;
            if (!(object->ple_Flags & PLE_F_SELECTED) || !object->ple_SourceProjekt || !object->ple_SI)
                continue;
            const DWORD old = object->ple_DrawFlags;
            const DWORD now = (value & mask) | (old & ~mask);
            object->ple_DrawFlags = now;
            SampleInfo* source = object->ple_SI;
            if ((now & OBJECT_DRAW_SPECTRAL) && !(old & OBJECT_DRAW_SPECTRAL)
                && halmora::seams::OfflineFx().needsSpectralData(object->ple_SourceProjekt))
            {
                source->si_State2 |= SI_REFRESH_SPECTRAL;
                halmora::seams::Devices().requestCacheRefresh(object->ple_SourceProjekt, source, 1);
            }
            if ((now & OBJECT_DRAW_COMPARISON) && !(old & OBJECT_DRAW_COMPARISON)
                && !halmora::seams::Arranger().hasComparisonData(source))
            {
                source->si_State2 |= SI_REFRESH_COMPARISON;
                halmora::seams::Devices().requestCacheRefresh(object->ple_SourceProjekt, source, 2);
            }
        }
    halmora::model::PostChange(
        halmora::model::Change::OfView(projekt, halmora::model::kViewWindow, nullptr, 0, 1));
}

ProjektInfo* FindZezUsingWaveProjekt(ProjektInfo* waveProjekt)
{
    if (!waveProjekt || !g_ProjectStore)
        return nullptr;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); n; n = GetSucc(n))
    {
        auto* zez = static_cast<ProjektInfo*>(n);
        if (zez->pi_Flags & PI_F_WAVE_VIEW)
            continue;
        for (SiIterator t(zez); t.current; t.Advance())
            for (PleIterator o(t.current); o.current; o.Advance())
                if (o.current->ple_SourceProjekt == waveProjekt
                    || (o.current->ple_SI && o.current->ple_SI->si_Projekt == waveProjekt))
                    return zez;
    }
    return nullptr;
}

void SetCurveRangeToValue(ProjektInfo* projekt, SampleInfo* track, int64_t from, int64_t to, int32_t curveId,
                          int32_t value)
{
    if (!projekt || !track || to < from)
        return;
    const int32_t atFrom = halmora::seams::Tracks().curveValueAt(projekt, track, from, curveId);
    const int32_t atTo = halmora::seams::Tracks().curveValueAt(projekt, track, to, curveId);
    AutomationCurve* curve = halmora::seams::Tracks().findTrackCurve(track, curveId, 1);
    if (!curve)
        return;
    halmora::seams::Tracks().setCurveValueOverRange(projekt, track, from, to, curveId, curve);
    if (from > 0 && atFrom != value)
    {
        halmora::seams::Tracks().insertCurvePoint(track, from, atFrom, curveId, curve);
        halmora::seams::Tracks().insertCurvePoint(track, from + 1, value, curveId, curve);
    }
    if (to < projekt->pi_Length && atTo != value)
    {
        halmora::seams::Tracks().insertCurvePoint(track, to - 1, value, curveId, curve);
        halmora::seams::Tracks().insertCurvePoint(track, to, atTo, curveId, curve);
    }
}

