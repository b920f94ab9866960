#include "mixer/MasterSection.h"

#include "mixer/model/MixerValueLaws.h"

#include "model/base/Prompts.h"
#include "model/program/CurrentProject.h"
#include "model/records/SampleInfo.h"
#include "platform/controls/MessageBox.h"
#include "playback/ChannelRecords.h"
#include "playback/MixerChannel.h"

#include <algorithm>
#include <cmath>

namespace halmora::mixer
{
namespace
{
constexpr UINT kNoPeakDataText = 1051;

float Scaled(float word, double gain)
{
    return static_cast<float>((static_cast<double>(word) + 32768.0) / 65535.0 * gain * 65535.0 - 32768.0 + 0.1);
}

double WordDb(float word)
{
    return word <= -32768.0f ? -96.0 : 20.0 * std::log10((static_cast<double>(word) + 32768.0) / 65535.0);
}
} // namespace

void ScaleMasterVolume(MixerChannel* master, double leftGain, double rightGain, ProjektInfo* projekt)
{
    if (!master)
        return;
    const float left = master->mc_Volume;
    const float right = master->mc_Volume2 == kNoRightVolume ? left : master->mc_Volume2;
    master->mc_Volume = Scaled(left, leftGain);
    master->mc_Volume2 = Scaled(right, rightGain);
    if (projekt)
        SetProjektModified(projekt);
}

bool NormalizeMaster(ProjektInfo* projekt, double* peakLeftDb, double* peakRightDb)
{
    MixerChannel* master = GetMasterChannel(projekt, 0, false);
    if (!master || !peakLeftDb || !peakRightDb)
        return false;
    if (*peakLeftDb <= -100.0 || *peakRightDb <= -100.0)
    {
        MessageBoxId(kNoPeakDataText, MB_OK);
        return false;
    }
    if (master->mc_Flags & kMasterFadersLinked)
        *peakLeftDb = *peakRightDb = std::max(*peakLeftDb, *peakRightDb);
    ScaleMasterVolume(master, std::pow(10.0, *peakLeftDb / -20.0) * 0.99, std::pow(10.0, *peakRightDb / -20.0) * 0.99,
                      projekt);
    return true;
}

double GetTrackVolumeOffsetDb(const SampleInfo* track)
{
    const MixerChannel* c = track ? track->si_MixerChannel : nullptr;
    if (!c || c->mc_Volume2 == kNoRightVolume || c->mc_Volume2 == c->mc_Volume)
        return 0.0;
    return WordDb(c->mc_Volume2) - WordDb(c->mc_Volume);
}

void SplitTrackVolume(const SampleInfo* track, float word, float* left, float* right)
{
    const double d = GetTrackVolumeOffsetDb(track);
    *left = *right = word;
    if (d > 0.000001)
        *left = DbToVolumeWord(WordDb(word) - d);
    else if (d < -0.000001)
        *right = DbToVolumeWord(WordDb(word) + d);
}

int32_t GetTrackVcaIndex(const SampleInfo* track)
{
    if (!track)
        return -1;
    return track->si_MixerChannel ? track->si_MixerChannel->mc_VcaMaster - 1 : -1;
}
} // namespace halmora::mixer
