#include "metering/LoudnessProject.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

namespace halmora
{
int32_t LoudnessProjectRate(const ProjektInfo* project)
{
    return project && project->pi_SampleRate > 0 ? project->pi_SampleRate : 48000;
}

int32_t LoudnessProjectChannels(ProjektInfo* project)
{
    const auto* track = project ? static_cast<const SampleInfo*>(GetHead(&project->pi_Tracks)) : nullptr;
    return track && track->si_Channels > 0 ? track->si_Channels : 2;
}

void SetChannelNamesFromLayout(LoudnessResults* results, ProjektInfo* project)
{
    if (!project)
        return;
    for (size_t c = 0; c < results->channels.size(); ++c)
    {
        std::string name;
        results->channels[c].name = LoudnessSpeakerName(project, static_cast<int32_t>(c), &name) ? name : "";
    }
}
} // namespace halmora
