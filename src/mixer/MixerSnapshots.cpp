#include "mixer/MixerSnapshots.h"

#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/base/seams/MixerServices.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/CurrentProject.h"
#include "platform/base/Pending.h"
#include "projectio/MixerFiles.h"

#include <cstdio>
#include <cstring>

namespace halmora::mixer
{
namespace
{
// The snapshot buttons show the records again (the master section of the mixer).
void RefreshSnapshotButtons(ProjektInfo* projekt)
{
    halmora::model::PostChange(
        halmora::model::Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerMasterSection));
}

// What a stored strip layout holds: the group fields and members of the record.
void ClearLayout(MixerSlotRecord& r)
{
    std::memset(r.msr_Values, 0, sizeof r.msr_Values);
    std::memset(r.msr_Data, 0, sizeof r.msr_Data);
    r.msr_Value = 0;
    r.msr_Members.clear();
}
} // namespace

MixerSlotRecord* SnapshotOperation(ProjektInfo* projekt, int32_t number, int32_t op)
{
    ProjektMixerSlots* slots = GetProjektMixerSlots(projekt, true);
    if (!slots)
        return nullptr;
    MixerSlotRecord* record = nullptr;
    if (number == kSnapshotLastMix)
    {
        if (op != kSnapshotRecall || (slots->pms_LastMixCounter != 1 && slots->pms_LastMixCounter != 2))
            return nullptr;
        record = &slots->pms_LastMixes[slots->pms_LastMixCounter - 1];
    }
    else if (number == kSnapshotFirstFree)
    {
        for (int32_t i = 0; i < kMixerSnapshotSlots && !record; ++i)
            if (!(slots->pms_Snapshots[i].msr_Flags & kMixerSlotStored))
            {
                record = &slots->pms_Snapshots[i];
                number = i;
            }
        if (!record)
            return nullptr;
    }
    else if (number >= 0 && number < kMixerSnapshotSlots)
        record = &slots->pms_Snapshots[number];
    else
        return nullptr;

    if (op == kSnapshotStoreLayout)
    {
        if (number >= 0)
            slots->pms_CurrentSnapshot = number + 1;
        if (seams::Mixer().hasMainMixerView(projekt))
            HALMORA_PENDING("StoreMixerLayout (the strip layout of the mixer window)");
        RefreshSnapshotButtons(projekt);
        return record;
    }
    if (op == kSnapshotDelete || op == kSnapshotDeleteKeepName)
    {
        record->msr_Flags &= ~(kMixerSlotStored | kMixerSlotLayout);
        ClearLayout(*record);
        record->msr_Mix.clear();
        record->msr_MixSize = 0;
        if (op == kSnapshotDelete)
            std::memset(record->msr_Name, 0, sizeof record->msr_Name);
        SetProjektModified(projekt);
        if (op == kSnapshotDelete)
            RefreshSnapshotButtons(projekt);
        return record;
    }
    if (op != kSnapshotRecall && op != kSnapshotStoreMix)
    {
        RefreshSnapshotButtons(projekt);
        return record;
    }
    if (number >= 0)
        slots->pms_CurrentSnapshot = number + 1;
    if (op == kSnapshotStoreMix)
    {
        record->msr_Flags &= ~kMixerSlotLayout;
        const bool stored = StoreMixerSnapshot(projekt, number) != 0;
        if (stored)
        {
            record->msr_Flags |= kMixerSlotStored;
            if (!record->msr_Name[0])
                std::snprintf(record->msr_Name, sizeof record->msr_Name, "Snap %d", number + 1);
            SetProjektModified(projekt);
        }
        RefreshSnapshotButtons(projekt);
        return stored ? record : nullptr;
    }
    if (!(record->msr_Flags & kMixerSlotStored))
        return nullptr;
    if (record->msr_Flags & kMixerSlotLayout)
        HALMORA_PENDING("ApplyMixerLayout (the strip layout of the mixer window)");
    else
    {
        // The mix is parsed off the play-buffer lock; the loader swaps it in under the lock, and
        // the engine takes it over under the lock as well.
        LoadMixerFile(projekt, nullptr, number, nullptr, 0);
        LockPlayBuffer lock(true);
        seams::Playback().refreshMixer(projekt);
        SetProjektModified(projekt);
    }
    RefreshSnapshotButtons(projekt);
    return record;
}

void LayoutPresetOperation(ProjektInfo* projekt, int32_t column, int32_t op)
{
    if (column < 0 || column >= kMixerLayoutSlots - 1)
        return;
    ProjektMixerSlots* slots = GetProjektMixerSlots(projekt, true);
    if (!slots)
        return;
    MixerSlotRecord& preset = slots->pms_Layouts[column + 1];
    if (op == kSnapshotDelete)
    {
        preset.msr_Flags &= ~kMixerSlotStored;
        std::memset(preset.msr_Name, 0, sizeof preset.msr_Name);
        ClearLayout(preset);
    }
    else if (seams::Mixer().hasMainMixerView(projekt))
    {
        if (op == kSnapshotRecall)
            HALMORA_PENDING("ApplyMixerLayout (layout preset)");
        else
            HALMORA_PENDING("StoreMixerLayout (layout preset)");
    }
    RefreshSnapshotButtons(projekt);
}
} // namespace halmora::mixer
