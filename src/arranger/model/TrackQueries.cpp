#include "arranger/model/TrackQueries.h"

#include "arranger/model/TrackWalk.h"
#include "model/program/Notifications.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace
{
constexpr DWORD kTqCutMode = 0x100000;
constexpr NotifyType kTqNotifyInput = NotifyType::Inputs;
uint32_t g_gestureTime = 0;
uint32_t g_gestureClockSeen = 0;
} // namespace

int32_t GetCurrentTrackIndex(const ProjektInfo* projekt)
{
    if (!projekt)
        return 0;
    const int32_t index = projekt->pi_CurrentTrack;
    return index >= 0 && index < projekt->pi_Mode ? index : 0;
}

int32_t GetRangeTrack(const ProjektInfo* projekt)
{
    if (!projekt)
        return 0;
    const RangeInfo& r = projekt->pi_RangeInfo;
    int32_t track = r.ri_StartChannel;
    if (track < 0 || r.ri_Left == r.ri_Right)
        track = GetCurrentTrackIndex(projekt);
    if (track < 0)
        track = 0;
    if ((projekt->pi_Flags & kTqCutMode) && projekt->pi_ActivePane > 0)
    {
        const int32_t first = projekt->pi_VisibleStartChannels[1];
        const int32_t last = projekt->pi_VisibleEndChannels[1];
        if (track < first || track >= last)
            track = first;
    }
    return track;
}

int32_t FindNthFlaggedTrack(ProjektInfo* projekt, int32_t n, DWORD flags)
{
    int32_t seen = 0, found = -1;
    halmora::arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t index) {
        if (!(t->si_TypeFlags & 0x2) || ((flags & 0x40) && t->si_OutputWord == 0))
            return true;
        if (seen++ == n)
        {
            found = index;
            return false;
        }
        return true;
    });
    return found;
}

int32_t GetLaneInnerHeight(bool alternate, int32_t h)
{
    if (alternate)
    {
        if (h > 20)
            return h - 6;
        if (h >= 9)
            return h - 4;
        if (h >= 5)
            return h - 3;
        return 1;
    }
    return h >= 4 ? h - 2 : 1;
}

void NoteGestureQuery(uint32_t now)
{
    g_gestureTime = now;
    g_gestureClockSeen = now;
}

bool IsWithinGestureWindow(uint32_t milliseconds, uint32_t now)
{
    if (g_gestureTime == 0 || now < g_gestureClockSeen)
        return false;
    g_gestureClockSeen = now;
    return now - g_gestureTime < milliseconds;
}

bool TimeElapsedSince(int64_t* last, int64_t interval, int64_t now)
{
    if (!last)
        return true;
    if (*last >= 0 && now >= *last && now - *last <= interval)
        return false;
    *last = now;
    return true;
}

int32_t InputKindsCompatible(int32_t trackKind, int32_t deviceKind)
{
    return (trackKind == 1 && deviceKind == 2) || (trackKind == 2 && deviceKind == 1) ? 0 : 1;
}

void RetargetTrackInputs(ProjektInfo* projekt, int32_t oldInput, int32_t newInput, int32_t trackIndex,
                         int32_t deviceKind)
{
    if (!projekt || projekt->pi_Mode <= 0)
        return;
    bool audio = false;
    halmora::arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t i) {
        if (i == trackIndex)
            audio = !(t->si_Flags & SI_MIDI);
    });
    if (!audio)
        return;
    halmora::arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t i) {
        if (i == trackIndex || !(t->si_TrackFlags & SIT_RECORD_ARMED) || t->si_RecInput != oldInput ||
            (t->si_Flags & SI_MIDI) || !InputKindsCompatible(t->si_RecChannelMode, deviceKind))
            return;
        t->si_RecInput = newInput;
        NotifyTrackChanged(projekt, t, kTqNotifyInput, 0);
    });
}
