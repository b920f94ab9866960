#include "playback/InstrumentRack.h"

#include <cstddef>

namespace halmora
{
int32_t RackInputOutput(int32_t side, int32_t value, bool* stereo)
{
    if (stereo)
        *stereo = side != 1 && side != 2;
    if (side == 1)
        return value;
    if (side == 2)
        return value + 1;
    return value / 2;
}

void PrepareInstrumentRack(InstrumentRack& rack, std::vector<RackTrack>& tracks, int64_t position, int32_t frames,
                           bool readAutomation, bool all, bool force)
{
    const int32_t n = rack.Count();
    for (int32_t i = 0; i < n; ++i)
    {
        if (readAutomation)
            rack.ClearAutomation(i);
        if (rack.RenderedByWorkers(i) && !all)
            continue;
        rack.ResetEvents(i, position, false);
    }
    if (n > 0 || force)
        for (std::size_t t = 0; t < tracks.size(); ++t)
        {
            RackTrack& track = tracks[t];
            if (!track.ownAudio || track.silent)
                continue;
            if (track.instrumentId != 0)
            {
                const int32_t i = rack.FindInstrument(track.instrumentId);
                if (i >= 0)
                {
                    if (rack.RenderedByWorkers(i) && !all)
                        rack.ResetEvents(i, position, true);
                    rack.AddTrackEvents(i, static_cast<int32_t>(t), position, frames);
                }
            }
            for (const int32_t entry : track.inputs)
            {
                if (readAutomation)
                {
                    track.state |= 0x40u;
                    continue;
                }
                const int32_t slot = (entry & 0xff) - 1;
                if (slot < 0 || slot >= n)
                    continue;
                bool stereo = false;
                const int32_t output = RackInputOutput(track.side, (entry >> 16) & 0xff, &stereo);
                rack.ActivateOutput(slot, output, stereo);
            }
        }
    for (int32_t i = 0; i < n; ++i)
    {
        if (rack.RenderedByWorkers(i) && !all)
            continue;
        if (rack.ReportsActive(i) && rack.HasPendingEvents(i))
            rack.Render(i, position, frames);
        else
            rack.Idle(i);
    }
}
} // namespace halmora
