#include "mixer/TrackVolume.h"

#include "mixer/model/MixerValueLaws.h"
#include "mixer/model/VcaGroups.h"

#include "model/base/ExecListOps.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/RoutingServices.h"
#include "platform/base/Pending.h"
#include "playback/MixerChannel.h"

#include <algorithm>

namespace halmora::mixer
{
namespace
{
constexpr DWORD kWritingQuery = 0x4000; // the track's curve is being written
constexpr int32_t kVolumeCurveId = 0;

float Snapped(float word, bool snap)
{
    return snap && word > 32500.0f && word < 33000.0f ? 32767.0f : word;
}

bool IsMasterFlagged(const SampleInfo* track)
{
    return track->si_MixerChannel && (track->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK);
}
} // namespace

MixerChannel* GetTrackChannel(SampleInfo* track, int32_t channel)
{
    if (!track || channel < 0)
        return nullptr;
    if (channel == 0)
        return track->si_MixerChannel;
    int32_t k = 1;
    for (ListNode* n = GetHead(&track->si_ExtraChannels); n && k <= track->si_ExtraChannelCount; n = GetSucc(n), ++k)
        if (k == channel)
            return reinterpret_cast<MixerChannel*>(n);
    return nullptr;
}

void SetTrackVolumeWord(ProjektInfo* projekt, SampleInfo* track, float word, bool snap, int32_t source)
{
    if (!track || !track->si_MixerChannel)
        return;
    MixerChannel* ch = track->si_MixerChannel;
    ch->mc_Volume = Snapped(word, snap);
    if (IsMasterFlagged(track))
        ch->mc_Volume2 = kUnsetValue;
    if (track->si_TypeFlags & kTrackVcaMaster)
        RefreshVcaGroup(projekt, track, kVcaMasterWord);
    NotifyTrackChanged(projekt, track, kNotifyTrackVolume, source);
}

void SetTrackVolumeDb(ProjektInfo* projekt, int32_t n, float db, uint32_t callFlags, int32_t source)
{
    const int32_t channel = (n & kTrackChannelMask) >> kTrackChannelShift;
    SampleInfo* track = GetTrackByIndex(projekt, n & ~kTrackChannelMask);
    if (!track)
        return;
    const bool snap = !(callFlags & kNoUnitySnap);
    const float word = FaderDbToVolumeWord(db);
    if (channel > 0)
    {
        if (MixerChannel* c = GetTrackChannel(track, channel))
            c->mc_Volume = Snapped(word, snap);
        SetProjektModified(projekt);
        return;
    }
    if (seams::Routing().testTrackRecordState(track, kWritingQuery, kVolumeCurveId))
        HALMORA_PENDING("WriteVolumeAutomation (the fader writes the volume curve)");
    SetTrackVolumeWord(projekt, track, word, snap, source);
    SetProjektModified(projekt);
}

void VolumeFaderChanged(ProjektInfo* projekt, int32_t n, float position, int32_t viewKind, uint32_t callFlags)
{
    SetTrackVolumeDb(projekt, n, FaderPosToDb(position, viewKind), callFlags, 1);
}

float VolumeFaderTextEntered(ProjektInfo* projekt, int32_t n, const char* text, int32_t viewKind)
{
    const VolumeTextResult r = ParseVolumeFaderText(text, viewKind);
    if (r.kind == VolumeTextResult::MoveFader)
        VolumeFaderChanged(projekt, n, r.position, viewKind, kNoUnitySnap);
    else if (r.kind == VolumeTextResult::StoreWord)
    {
        const int32_t channel = (n & kTrackChannelMask) >> kTrackChannelShift;
        SampleInfo* track = GetTrackByIndex(projekt, n & ~kTrackChannelMask);
        if (channel > 0)
        {
            if (MixerChannel* c = GetTrackChannel(track, channel))
                c->mc_Volume = r.word;
        }
        else
            SetTrackVolumeWord(projekt, track, r.word, false, 1);
        SetProjektModified(projekt);
    }
    return r.position;
}

bool PanKnobChanged(ProjektInfo* projekt, int32_t n, int32_t column, float position)
{
    const int32_t channel = (n & kTrackChannelMask) >> kTrackChannelShift;
    SampleInfo* track = GetTrackByIndex(projekt, n & ~kTrackChannelMask);
    if (!track || IsMasterFlagged(track))
        return false;
    MixerChannel* c = GetTrackChannel(track, channel);
    if (!c)
        return false;
    const float x = std::clamp(position, 0.0f, 1.0f);
    if (column == 2)
        c->mc_Pan2 = x * 2.0f - 1.0f; // the width, -1 .. 1
    else
    {
        const float old = c->mc_Pan;
        const float w = x * 65536.0f - 32768.0f;
        c->mc_Pan = w;
        // Crossing either end changes what the output stage does with the track.
        if ((old < -32767.0f && w >= -32767.0f) || (old >= -32767.0f && w < -32767.0f) ||
            (old > 32767.0f && w <= 32767.0f) || (old <= 32767.0f && w > 32767.0f))
            NotifyProjectChanged(projekt, nullptr, NotifyType::Outputs, -1);
    }
    NotifyTrackChanged(projekt, track, kNotifyTrackVolume, 1);
    SetProjektModified(projekt);
    return true;
}
} // namespace halmora::mixer
