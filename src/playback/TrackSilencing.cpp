#include "playback/TrackSilencing.h"

namespace halmora
{
namespace
{
bool CountsAsMuted(uint32_t f)
{
    return (f & TrackForcedMute) || ((f & TrackMute) && !(f & TrackSolo));
}
} // namespace

int32_t TrackHasNoOwnAudio(const TrackSilenceView& t)
{
    if (t.userFlags & TrackNoOwnAudio)
        return 1;
    const bool folder = t.folderSize != 0 && !(t.state2 & (0x2u | TrackState2Bit18));
    return folder || (t.state2 & TrackState2Disabled) ? 1 : 0;
}

int32_t IsTrackSilenced(const SilencingState& s, const TrackSilenceView& t, int32_t mode)
{
    if (mode == -3)
        return (t.userFlags & TrackMute) && !(t.userFlags & TrackSolo) ? 1 : 0;
    if (TrackHasNoOwnAudio(t))
        return 1;
    if (t.engineState & TrackStateNeverSilenced)
        return 0;
    if (s.scrubbedTrack >= 0 && mode <= 1)
        return t.number == s.scrubbedTrack || (t.state2 & TrackState2BusKinds) ? 0 : 1;
    if (s.soloOutput >= 0 && (mode == 0 || mode == 1))
    {
        if (t.userFlags & TrackMute)
            return 1;
    }
    else if (CountsAsMuted(t.userFlags) && mode != -2)
        return 1;
    if (t.engineState & TrackStateBounceExcluded)
        return 1;
    if (mode > 0)
        return 0;
    return (t.engineState & TrackStateListen) ? 1 : 0;
}

int32_t TrackSkipsObjects(const SilencingState& s, const TrackSilenceView& t)
{
    if (t.extraChannels > 0 && s.bouncing && !(t.state2 & 0x2u) && (s.bounceOptions & 0x100000000ull))
        return 1;
    return TrackHasNoOwnAudio(t);
}

int32_t TrackHasPlayableContent(const SilencingState& s, const TrackSilenceView& t)
{
    if ((s.recordOptions & 0x8) && (t.userFlags & TrackRecordArmed))
        return 1;
    if (t.channels == 2)
        return 1;
    if (!t.linked)
        return 0;
    const auto plays = [](const TrackSilenceView& v) { return !CountsAsMuted(v.userFlags) && v.objectCount > 0; };
    return plays(t) || plays(*t.linked) ? 1 : 0;
}

int32_t LimitToPunchWindow(const SilencingState& s, const TrackSilenceView& t, const PunchWindow& punch,
                           int64_t a, int32_t* frames, int32_t* resume)
{
    if (resume)
        *resume = -1;
    const bool armed = (t.userFlags & TrackRecordArmed) != 0;
    if ((s.recordOptions & 0x8) && armed)
        return 1;
    if (t.objectCount == 0)
        return 0;
    if (!armed)
        return 1;
    if (s.recordOptions & 0x4)
    {
        if (punch.in >= 0 && frames)
        {
            const int64_t n = *frames;
            if (a >= punch.in && a + n <= punch.out)
                return 0;
            if (punch.out > a && punch.out <= a + n && resume)
                *resume = static_cast<int32_t>(punch.out - a);
            if (a < punch.in && a + n > punch.in)
                *frames = static_cast<int32_t>(punch.in - a);
        }
        return 1;
    }
    if (s.recordOptions & 0x200)
        return s.multitrackRecording || s.projectRecordFlag16 ? 0 : 1;
    return 1;
}
} // namespace halmora
