// Channel conversions of wave projects: folding a stereo project into one channel, adding a
// second channel to a mono project, and moving a project's last channel to another project.
#include "model/store/SampleMoves.h"
#include "model/tracks/SampleLife.h"
#include "model/waveviews/WaveView.h"

#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/store/SampleRecords.h"
#include "model/waveviews/WaveViewDetail.h"
#include "model/seams/OfflineFxServices.h"
#include "model/seams/ProjectRoutinesServices.h"

namespace
{
using namespace halmora::model;
using namespace halmora::model::waveview;

// Frees one channel with its overview levels (the channel is already off the track list).
void ChannelConversionFreeChannel(ProjektInfo* wave, SampleInfo* channel)
{
    SampleInfo* level1 = channel->si_Linked;
    SampleInfo* level2 = level1 ? level1->si_Linked : nullptr;
    channel->si_Linked = nullptr;
    channel->si_Projekt = nullptr;
    if (level2)
    {
        level1->si_Linked = nullptr;
        DeleteSample(wave, level2, 0);
    }
    if (level1)
        DeleteSample(wave, level1, 0);
    DeleteSample(wave, channel, 0);
}

void ChannelConversionSetPanes(ProjektInfo* wave, LONG last)
{
    for (int32_t pane = 0; pane < PANE_COUNT; ++pane)
    {
        wave->pi_VisibleStartChannels[pane] = 0;
        wave->pi_VisibleEndChannels[pane] = last;
    }
}

bool ChannelConversionRefused(ProjektInfo* wave)
{
    if (!wave || wave->pi_Kind != PI_KIND_WAVE)
        return true;
    if (IsWaveProjektInUse(wave))
    {
        ShowProjektUsedInZezMessage();
        return true;
    }
    return false;
}
} // namespace

void ShowProjektUsedInZezMessage() { Message(21334, "Project is used in a ZEZ, can't change track number!"); }

int32_t FoldToMono(ProjektInfo* wave)
{
    if (!wave || wave->pi_Kind != PI_KIND_WAVE || wave->pi_Mode != 2)
        return 0;
    SampleInfo* first = FirstTrack(wave);
    SampleInfo* second = TrackAt(wave, 1);
    if (!first || !second || (first->si_Flags & SI_STEREO))
        return 0;
    if (!halmora::seams::OfflineFx().mixChannels(second, first, wave->pi_Length))
        return 0;
    RemoveLocked(second, &wave->pi_Mode, 0);
    ChannelConversionFreeChannel(wave, second);
    halmora::seams::ProjectRoutines().renameProjectTrackFiles(wave);
    wave->pi_Mode = 1;
    if (first->si_Flags & SI_WAVE_FILE)
        halmora::seams::ProjectRoutines().renameTrackFileForProject(wave, first, 0, 0);
    ChannelConversionSetPanes(wave, 1);
    return 1;
}

int32_t AddSecondChannel(ProjektInfo* wave)
{
    if (!wave || wave->pi_Kind != PI_KIND_WAVE || wave->pi_Mode != 1)
        return 0;
    SampleInfo* first = FirstTrack(wave);
    if (!first || (first->si_Flags & SI_STEREO))
        return 0;
    // The new channel is named for a project of two channels.
    wave->pi_Mode = 2;
    SampleInfo* second = halmora::seams::ProjectRoutines().createSampleLike(wave, first, 1);
    wave->pi_Mode = 1;
    if (!second)
        return 0;
    second->si_SampleRate = first->si_SampleRate;
    if (!halmora::model::CopyWholeSampleData(first, second))
    {
        ChannelConversionFreeChannel(wave, second);
        return 0;
    }
    InsertNodeAfterLocked(&wave->pi_Tracks, second, first, &wave->pi_Mode, 0);
    second->si_Projekt = wave;
    if (first->si_Flags & SI_WAVE_FILE)
        halmora::seams::ProjectRoutines().renameProjectTrackFiles(wave);
    ChannelConversionSetPanes(wave, 2);
    return 1;
}

int32_t MoveLastChannelToProjekt(ProjektInfo* from, ProjektInfo* to, int32_t, int32_t)
{
    if (!from || !to)
        return 0;
    SampleInfo* last = LastTrack(from);
    if (!last)
        return 0;
    RemoveLocked(last, &from->pi_Mode, 0);
    AddHeadLocked(&to->pi_Tracks, last, &to->pi_Mode, 0);
    last->si_Projekt = to;
    halmora::seams::ProjectRoutines().renameTrackFileForProject(to, last, 0, 0);
    if (last->si_Linked)
        halmora::seams::ProjectRoutines().renameTrackFileForProject(to, last->si_Linked, 0, 1);
    return 1;
}

int32_t ConvertToMonoCommand(ProjektInfo* wave)
{
    if (ChannelConversionRefused(wave) || wave->pi_Mode != 2)
        return 0;
    if (!FoldToMono(wave))
        return 0;
    ++wave->pi_Changes;
    return 1;
}

int32_t ConvertToStereoCommand(ProjektInfo* wave)
{
    if (ChannelConversionRefused(wave) || wave->pi_Mode != 1)
        return 0;
    if (!AddSecondChannel(wave))
        return 0;
    ++wave->pi_Changes;
    return 1;
}
