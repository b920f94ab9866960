#include "recording/RecordMultiUnits.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordEngine.h"
#include "recording/RecordInputs.h"
#include "recording/RecordNames.h"

#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "osal/LogWriter.h"
#include "platform/base/Pending.h"
#include "platform/profile/PrivateProfile.h"
#include "devices/LowLatencyMonitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kMultiSettingMixerBusRecording = 320;
constexpr uint32_t kMultiFlagsToggle = 0x4;
constexpr uint32_t kMultiFlagsLive = 0x8;
constexpr uint32_t kMultiUnitOpenedByTrack = 0x2000;
constexpr uint32_t kMultiUnitBeyondInputs = 0x4000;
constexpr uint32_t kMultiPunchPreparedOnly = 0x200000;

template <class Visit> void MultiEachTrack(ProjektInfo* project, Visit visit)
{
    if (!project)
        return;
    int32_t index = 0;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n), ++index)
        visit(static_cast<SampleInfo*>(n), index);
}

bool MultiSelected(const SampleInfo* t, uint32_t selector) { return (t->si_TrackFlags & selector) != 0; }

int32_t MultiSides(const SampleInfo* t) { return t->si_RecChannelMode == SI_REC_LEFT || t->si_RecChannelMode == SI_REC_RIGHT ? 2 : 1; }
int32_t MultiSide(const SampleInfo* t) { return t->si_RecChannelMode == SI_REC_RIGHT ? 1 : 0; }
bool MultiBothSides(const SampleInfo* t)
{
    return t->si_RecChannelMode == SI_REC_STEREO || t->si_RecChannelMode == SI_REC_MONO_MIX;
}

uint32_t MultiModeWord(const SampleInfo* t)
{
    uint32_t mode = (t->si_TrackFlags & kRecordIntoMemory) ? RU_MODE_RAM : RU_MODE_DISK;
    mode |= RU_MODE_OPENED;
    mode |= t->si_RecChannelMode == SI_REC_STEREO ? RU_MODE_STEREO_TAKE : 0x240;
    return mode;
}

bool MultiLive() { return halmora::OptionBit(1, kMultiFlagsLive); }

// The unit (or null) of every armed or prepared track that is the first on its input, until
// the visit answers false.
template <class Visit> void MultiEachInputUnit(ProjektInfo* project, Visit visit)
{
    if (!project)
        return;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
    {
        auto* t = static_cast<SampleInfo*>(n);
        if (MultiSelected(t, kRecordArmed | kRecordPrepared) && IsFirstTrackOnInput(project, t) &&
            !visit(GetTrackRecordUnit(project, t)))
            return;
    }
}
} // namespace

bool IsBusRecordingTrack(ProjektInfo* project, SampleInfo* track)
{
    if (!track || halmora::GetLowLatencyMonitorMode(project) == 0)
        return false;
    if (track->si_TypeFlags & SITY_OUTPUT_TO_BUS)
        return true;
    return halmora::model::Hooks().factorSetting(kMultiSettingMixerBusRecording) != 0 &&
           (track->si_TypeFlags & (SITY_SUBMIX_BUS | SITY_AUX_BUS)) && !(track->si_TypeFlags & SITY_RECEIVES_NOTHING);
}

int32_t IsFirstTrackOnInput(ProjektInfo* project, SampleInfo* track)
{
    if (!track)
        return 0;
    if (IsBusRecordingTrack(project, track))
        return 1;
    bool earlier = false;
    for (ListNode* n = GetHead(&project->pi_Tracks); n && n != track; n = GetSucc(n))
    {
        const auto* t = static_cast<const SampleInfo*>(n);
        if (MultiSelected(t, kRecordArmed | kRecordPrepared) && t->si_RecInput == track->si_RecInput)
            earlier = true;
    }
    return earlier ? 0 : 1;
}

int32_t OwnsRecordUnit(ProjektInfo* project, SampleInfo* track)
{
    if (!track || (track->si_RecLock & (1u << 17)))
        return 0;
    if (MultiBothSides(track))
        return 1;
    if (track->si_TrackFlags & kRecordVideoCapture)
        return 0;
    if (IsBusRecordingTrack(project, track))
        return 1;
    return IsFirstTrackOnInput(project, track);
}

int32_t IsLastTrackOnInput(ProjektInfo* project, SampleInfo* track)
{
    if (!track)
        return 0;
    if (MultiBothSides(track) || IsBusRecordingTrack(project, track))
        return 1;
    for (ListNode* n = GetSucc(track); n; n = GetSucc(n))
    {
        const auto* t = static_cast<const SampleInfo*>(n);
        if (MultiSelected(t, kRecordArmed | kRecordPrepared) && t->si_RecInput == track->si_RecInput)
            return 0;
    }
    return 1;
}

int32_t CountRecordTracks(ProjektInfo* project, uint32_t flags, int32_t* audio, int32_t* midi, int32_t* mono,
                          int32_t* channels)
{
    int32_t a = 0, m = 0, mo = 0, ch = 0, video = 0;
    if (project && project->pi_Kind != PI_KIND_ZEZ)
        a = 1;
    else
        MultiEachTrack(project, [&](SampleInfo* t, int32_t) {
            const uint32_t audioBits = (flags & kOpenPrepareAllTracks) ? kRecordArmed | kRecordPrepared : kRecordArmed;
            if (t->si_TrackFlags & kRecordMidiArmed)
                ++m;
            else if (t->si_TrackFlags & audioBits)
            {
                ++a;
                const bool stereo = t->si_RecChannelMode == SI_REC_STEREO;
                ch += stereo ? 2 : 1;
                mo += stereo ? 0 : 1;
            }
            else if (t->si_RecFlags2 & 0x2)
                ++video;
        });
    if (audio)
        *audio = a;
    if (midi)
        *midi = m;
    if (mono)
        *mono = mo;
    if (channels)
        *channels = ch;
    if (!project)
        return 0;
    if (a)
        return 1;
    if (m)
        return 2;
    return video ? 3 : 0;
}

int32_t AssignRecordInputs(ProjektInfo* project, uint32_t flags, int32_t* channels)
{
    // One counter per record input and side: inputs run to the number of units (256), not 128.
    std::vector<int32_t> left(kRecordUnits, 0), right(kRecordUnits, 0);
    int32_t count = 0, assigned = 0;
    const int32_t inputs = GetRecordUnitCount(project);
    auto useSides = [&](const SampleInfo* t, int32_t add) {
        const int32_t in = t->si_RecInput;
        if (MultiBothSides(t) || t->si_RecChannelMode == SI_REC_LEFT)
            left[in] += add;
        if (MultiBothSides(t) || t->si_RecChannelMode == SI_REC_RIGHT)
            right[in] += add;
    };
    MultiEachTrack(project, [&](SampleInfo* t, int32_t) {
        t->si_TrackFlags &= ~kRecordPrepared;
        if (!(t->si_TrackFlags & kRecordArmed) || t->si_RecInput < 0 || t->si_RecInput >= inputs ||
            IsBusRecordingTrack(project, t))
            return;
        const int32_t in = t->si_RecInput;
        count += t->si_RecChannelMode == SI_REC_STEREO ? 2 : 1;
        const bool free = left[in] == 0 && right[in] == 0;
        useSides(t, 1);
        if (free)
        {
            ++assigned;
            return;
        }
        if (left[in] > 1 || right[in] > 1)
        {
            t->si_TrackFlags &= ~kRecordArmed;
            left[in] = std::min(left[in], 1);
            right[in] = std::min(right[in], 1);
        }
    });
    if (!(flags & kOpenPrepareAllTracks))
    {
        if (channels)
            *channels = count;
        return 1;
    }
    MultiEachTrack(project, [&](SampleInfo* t, int32_t) {
        if (t->si_TrackFlags & (kRecordArmed | kRecordVideoCapture | kRecordMidiArmed | SI_MIDI) ||
            t->si_RecInput < 0 || t->si_RecInput >= inputs)
            return;
        const int32_t in = t->si_RecInput;
        const bool wantsLeft = MultiBothSides(t) || t->si_RecChannelMode == SI_REC_LEFT;
        const bool wantsRight = MultiBothSides(t) || t->si_RecChannelMode == SI_REC_RIGHT;
        if ((wantsLeft && left[in] >= 1) || (wantsRight && right[in] >= 1))
            return;
        useSides(t, 1);
        t->si_TrackFlags |= kRecordPrepared;
        ++assigned;
    });
    if (channels)
        *channels = count;
    return assigned > 0 ? 1 : 0;
}

int32_t GetRecordBufferCount()
{
    const int32_t n = MultiLive() ? halmora::model::Settings().bufferNumber() : halmora::model::Settings().recordBufferNumber();
    return std::min(n, 10);
}

int32_t GetRecordTransferSize(ProjektInfo* project)
{
    const int32_t studio = halmora::model::Settings().studioBuffer();
    if (MultiLive())
        return studio;
    if (halmora::OptionBit(1, kMultiFlagsToggle | 0x200))
    {
        if (project && project->pi_Mode > halmora::model::Settings().zezTracksForBufferUse())
            return halmora::model::Settings().recordTransferBuffer();
        return studio;
    }
    return halmora::model::Settings().recordTransferBuffer();
}

int32_t IsPlaybackDuringRecording() { return halmora::OptionBit(1, 0x20c) ? 1 : 0; }

int32_t OpenAllAudioInUnits(ProjektInfo* project, HWND notify, int32_t rate, int32_t frames, int32_t count,
                            uint32_t flags)
{
    int32_t channels = 0;
    if (!AssignRecordInputs(project, flags, &channels))
        return 0;
    for (int32_t i = 0; i < kRecordUnits; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        u->ru_Flags.fetch_and(~0x3E00u);
        u->ru_Lead = 0;
    }
    const uint32_t selector = (flags & kOpenPrepareAllTracks) ? kRecordArmed | kRecordPrepared : kRecordArmed;
    if (!halmora::IsAsioDeviceMode())
        MultiEachTrack(project, [&](SampleInfo* t, int32_t) {
            if (MultiSelected(t, selector) && OwnsRecordUnit(project, t))
                if (RecordUnit* u = GetTrackRecordUnit(project, t))
                    u->ru_Flags.fetch_or(kMultiUnitOpenedByTrack);
        });
    const int32_t inputs = GetRecordUnitCount(nullptr);
    bool first = true;
    int32_t result = 1;
    MultiEachTrack(project, [&](SampleInfo* t, int32_t) {
        if (!result || !MultiSelected(t, selector))
            return;
        RecordUnit* u = GetTrackRecordUnit(project, t);
        if (!u)
            return;
        const int32_t index = GetRecordUnitIndex(u);
        const int32_t device = index >= inputs ? -1 : t->si_RecInput;
        const bool preparedOnly = !(t->si_TrackFlags & kRecordArmed);
        if (OwnsRecordUnit(project, t))
        {
            u->ru_Lead = first ? 1 : 0;
            first = false;
            u->ru_Proj = project;
            const bool abort = (flags & kOpenAbortOnFail) && !(preparedOnly && halmora::OptionBit(1, kMultiFlagsToggle));
            if (!OpenAudioInUnit(u, rate, 16, MultiModeWord(t), MultiSides(t), device, notify, frames, count,
                                 abort ? 1 : 0, 0))
            {
                GetRecordSession().activeRecordUnit.store(device);
                if (abort)
                {
                    result = 0;
                    return;
                }
            }
        }
        if (index >= inputs)
            u->ru_Flags.fetch_or(kMultiUnitBeyondInputs);
        if (preparedOnly)
            u->ru_Punch[MultiSide(t)].rp_Flags |= kMultiPunchPreparedOnly;
    });
    return result;
}

int32_t PreLoadAllAudioInUnits(ProjektInfo* project, int32_t queueMode, uint32_t flags)
{
    int32_t result = 1;
    MultiEachInputUnit(project, [&](RecordUnit* u) {
        if (!u)
            return true;
        if (queueMode == 1)
            u->ru_Proj = project;
        if (!PreLoadAudioInUnit(u, queueMode) && !halmora::OptionBit(1, kMultiFlagsToggle))
            result = 0;
        // A punch pre-roll: the unit's record range follows the edit range.
        if (flags & kOpenPunchPreRoll)
            SetUnitRecordRange(project, u, nullptr, -1);
        return result != 0;
    });
    return result;
}

int32_t StartAllAudioInUnits(ProjektInfo* project, int32_t syncStart, uint32_t)
{
    int32_t result = 1;
    MultiEachInputUnit(project, [&](RecordUnit* u) {
        if (u && StartAIU(u, syncStart))
            return true;
        WriteLogFile("StartAllAudioInUnits: StartAudioInUnit failed", 0, "record");
        result = 0;
        return false;
    });
    return result;
}

void StopAllAudioInUnits(ProjektInfo* project)
{
    std::vector<RecordUnit*> units;
    MultiEachInputUnit(project, [&](RecordUnit* u) {
        if (u)
        {
            u->ru_Proj = project;
            units.push_back(u);
        }
        return true;
    });
    for (RecordUnit* u : units)
        StopAudioInUnit(u);
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        const int32_t state = u->ru_State.load();
        if (u->ru_hWaveIn && (state == RU_STATE_OPENED || state == RU_STATE_PRELOADED || state == RU_STATE_STARTED))
        {
            if (project)
                u->ru_Proj = project;
            StopAudioInUnit(u);
        }
    }
}

void CloseAllAudioInUnits(ProjektInfo* project)
{
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
        CloseAudioInUnit(GetRecordUnit(i));
}

int32_t AssignMonitorSides(ProjektInfo* project)
{
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
        GetRecordUnit(i)->ru_SideOn[0] = GetRecordUnit(i)->ru_SideOn[1] = 0;
    MultiEachTrack(project, [&](SampleInfo* t, int32_t index) {
        if (!(t->si_TrackFlags & kRecordArmed))
            return;
        if (RecordUnit* u = GetTrackRecordUnit(project, t))
        {
            u->ru_SideOn[MultiSide(t)] = 1;
            u->ru_Track[MultiSide(t)] = index;
        }
    });
    return 1;
}

void ResetRecordUnitSides(RecordUnit* exceptUnit, ProjektInfo* project)
{
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        if (u == exceptUnit)
            continue;
        u->ru_Flags.fetch_and(~RU_F_BOUND);
        u->ru_SideOn[0] = u->ru_SideOn[1] = 0;
    }
}

void ValidateRecordUnitProjects(ProjektInfo* project)
{
    const int32_t n = GetRecordUnitCount(project);
    for (int32_t i = 0; i < n; ++i)
    {
        RecordUnit* u = GetRecordUnit(i);
        for (ProjektInfo*& p : u->ru_PI)
            if (p && !IsOpenProject(p, 1))
                p = nullptr;
        if (u->ru_Proj && !IsOpenProject(u->ru_Proj, 1))
            u->ru_Proj = nullptr;
    }
}

void ClearTakeProjectMarks()
{
    if (!g_ProjectStore)
        return;
    for (ListNode* n = GetHead(&g_ProjectStore->sb_Projekts.cl_List); n; n = GetSucc(n))
        static_cast<ProjektInfo*>(n)->pi_RecordInUse &= ~0x1000000u;
}

int32_t OpenAllAudioInProjects(ProjektInfo* project, uint32_t mode)
{
    ClearTakeProjectMarks();
    ResetRecordUnitSides(nullptr, project);
    if (MultiLive() && GetRecordSession().recordStateWord.load() != 32)
        return 1;
    int32_t result = 1;
    MultiEachTrack(project, [&](SampleInfo* t, int32_t i) {
        if (!result || !MultiSelected(t, kRecordArmed | kRecordPrepared))
            return;
        if ((t->si_RecFlags2 & 0x800) && t->si_FolderSpan != 0)
        {
            HALMORA_PENDING("OpenInterleavedChannelProjects");
            return;
        }
        RecordUnit* u = GetTrackRecordUnit(project, t);
        if (!u)
            return;
        const int32_t side = MultiSide(t);
        const bool stereo = t->si_RecChannelMode == SI_REC_STEREO;
        u->ru_SideOn[side] = 1;
        u->ru_Track[side] = i;
        if (u->ru_PI[side] && !IsOpenProject(u->ru_PI[side], 1))
            u->ru_PI[side] = nullptr;
        u->ru_PI[side] = FindPhysicalProjectForThisMultiTrack(project, stereo ? 2 : 1, i, u->ru_PI[side], u->ru_Mode,
                                                              stereo ? 1 : 0, 1);
        MakeTakeFileName(project, u->ru_TakeFile[side], i, u->ru_Mode, stereo ? 1 : 0, 1);
        if (IsLastTrackOnInput(project, t) && !OpenAudioInProject(u, 0, project, i, mode))
            result = 0;
    });
    return result;
}
