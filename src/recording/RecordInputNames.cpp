// Record input names and counts, and the small questions about record units that windows and
// the main frame's timer ask.
#include "recording/RecordEngine.h"
#include "recording/RecordInputs.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "devices/WaveIn.h"
#include "model/base/ExecList.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/Pending.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
void NamesCopy(char* text, int32_t size, const char* from)
{
    if (text && size > 0)
        std::snprintf(text, static_cast<size_t>(size), "%s", from ? from : "");
}

void NamesSplit(char* text, int32_t flags)
{
    if (text && (flags & 0x6))
        HALMORA_PENDING("SplitPairDeviceName"); // the playback engine's pair names
}

SampleInfo* NamesTrack(ProjektInfo* project, int32_t index)
{
    if (!project || index < 0)
        return nullptr;
    int32_t i = 0;
    for (ListNode* n = project->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ, ++i)
        if (i == index)
            return static_cast<SampleInfo*>(n);
    return nullptr;
}
} // namespace

int32_t GetAudioInDeviceCount()
{
    if (GetRecordInputCount() == 0)
        RebuildRecordInputMaps();
    return GetRecordInputCount();
}

const char* GetAudioInDeviceName(int32_t index, char* text, int32_t size, int32_t flags)
{
    NamesCopy(text, size, "");
    if (index < 0)
        return nullptr;
    const bool asio = halmora::IsAsioDeviceMode();
    if (!(asio && (flags & 0x8)))
    {
        if (GetRecordInputCount() == 0)
            RebuildRecordInputMaps();
        if (index >= GetRecordInputCount())
            return nullptr;
        RecordDeviceRecord* record = GetRecordInputRecord(index);
        if (!record)
            return nullptr;
        if (record->rd_Name[0])
        {
            NamesCopy(text, size, record->rd_Name);
            NamesSplit(text, flags);
            return record->rd_Name;
        }
    }
    if (asio)
    {
        if (text && size > 0)
            halmora::GetAsioChannelPairName(index, text, size, true);
    }
    else
    {
        WAVEINCAPSA caps{};
        char name[260] = "";
        if (halmora::GetWaveInDeviceName(MapRecordInput(index), &caps, name) == MMSYSERR_NOERROR)
            NamesCopy(text, size, name);
    }
    NamesSplit(text, flags);
    return nullptr;
}

void TestZlmSupport()
{
    const int32_t count = GetAudioInDeviceCount();
    for (int32_t i = 0; i < count; ++i)
        if (RecordDeviceRecord* record = GetRecordInputRecord(i))
        {
            record->rd_Flags &= ~2u;
            if (ProbeDriverMonitoring(MapRecordInput(i)))
                record->rd_Flags |= 2u;
            record->rd_Flags |= 4u;
        }
}

RecordUnit* GetActiveRecordUnit(ProjektInfo* project)
{
    if (!project)
        return nullptr;
    if (project->pi_Kind != PI_KIND_ZEZ)
        return GetRecordUnit(0);
    for (ListNode* n = project->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
    {
        const auto* track = static_cast<SampleInfo*>(n);
        RecordUnit* unit = GetRecordUnit(track->si_RecInput);
        if (unit && unit->ru_Lead)
            return unit;
    }
    return nullptr;
}

int32_t IsAnyUnitOpen()
{
    const int32_t n = std::min(halmora::GetWaveInDeviceCount(32), kRecordUnits);
    for (int32_t i = 0; i < n; ++i)
        if (GetRecordUnit(i)->ru_hWaveIn)
            return 1;
    return 0;
}

int32_t AreUnitsIdle(ProjektInfo* project)
{
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
        if (GetRecordUnit(i)->ru_Queued > 0)
            return 0;
    return 1;
}

int32_t IsSideTrackArmed(RecordUnit* unit, int32_t side)
{
    if (!unit || side < 0 || side > 1 || !unit->ru_Proj)
        return 0;
    const SampleInfo* track = NamesTrack(unit->ru_Proj, unit->ru_Track[side]);
    return track && (track->si_TrackFlags & SIT_RECORD_ARMED) ? 1 : 0;
}

void FlushUnitMeters()
{
    for (int32_t i = 0; i < kRecordUnits; ++i)
    {
        RecordUnit* unit = GetRecordUnit(i);
        if (!unit->ru_hWaveIn || unit->ru_State.load() != RU_STATE_STARTED)
            continue;
        const int32_t left = std::atomic_ref<int32_t>(unit->ru_PeakHold[0]).exchange(0);
        const int32_t right = std::atomic_ref<int32_t>(unit->ru_PeakHold[1]).exchange(0);
        SetRecordTrackMeters(unit, left, right);
    }
}
