#include "metering/VisuFeeds.h"

#include "metering/VisuViews.h"

#include "devices/RecordUnit.h"
#include "playback/PlayState.h"
#include "devices/LowLatencyMonitor.h"

namespace halmora
{
namespace
{
bool VisuFeedsKnownFormat(int32_t format)
{
    return format == kVisuFormat16 || format == kVisuFormat24Packed || format == kVisuFormat32 ||
           format == kVisuFormatFloat || format == kVisuFormatEngineFloat;
}

int32_t VisuFeedsBytesPerSample(int32_t format)
{
    switch (format)
    {
    case kVisuFormat16: return 2;
    case kVisuFormat24Packed: return 3;
    default: return 4;
    }
}

// The playback engine's path of a block whose channel count is known.
int32_t VisuFeedPlayBlock(CVisuDataEngine& engine, const seams::MeterPlayUnit& unit, const void* data,
                          int32_t frames, int32_t channels, int32_t track, int32_t offset, int64_t position,
                          int32_t format)
{
    bool start = false;
    if (unit.projectKind == 1)
    {
        // A wave project plays its own channels at the unit's position.
        channels = unit.channels;
        offset = unit.latencyOffset;
        position = unit.blockPosition;
        start = unit.lastCompletedPosition <= 0;
        format = VisuFeedsKnownFormat(unit.sampleFormat) ? unit.sampleFormat : -1;
    }
    else
    {
        const int32_t selected = engine.GetSelectedTrack(unit.project);
        bool fed = false;
        if (selected >= 0)
            fed = track == selected;
        else if (track < 0)
        {
            channels = unit.channels;
            position = unit.blockPosition;
            const int32_t pair = engine.GetSelectedOutput();
            fed = (unit.deviceIndex >= 0 && unit.outputIndex == pair) ||
                  (pair == -1 && unit.outputIndex == unit.masterOutput);
        }
        // A format given with the block (the monitored input) is shown as it comes; the render
        // engine's blocks follow the play clock.
        engine.SetUnclocked(format != -1, true);
        if (!fed)
            return 0;
        if (format == -1)
            format = VisuFeedsKnownFormat(unit.sampleFormat) ? unit.sampleFormat : kVisuFormatFloat;
        start = position <= 0;
    }
    if (channels < 1)
        return 0;
    return engine.Feed(start, false, data, format, channels, frames, 0, frames, offset, position);
}
} // namespace

int32_t VisuFeedPlayUnit(const seams::MeterPlayUnit* unit, const void* data, int32_t frames, int32_t track,
                         int32_t offset, int64_t position, int32_t format)
{
    CVisuDataEngine& engine = CVisuDataEngine::Instance(0);
    if (engine.FeedViewCount() == 0)
        return 0;
    if (!unit || !unit->project || !data || frames <= 0)
        return 0;
    // The render engine's tracks are stereo.
    return VisuFeedPlayBlock(engine, *unit, data, frames, 2, track, offset, position, format);
}

int32_t VisuFeedDocumentOutput(const ProjektInfo* project, const float* data, int32_t frames, int32_t channels)
{
    CVisuDataEngine& engine = CVisuDataEngine::Instance(0);
    if (engine.FeedViewCount() == 0)
        return 0;
    if (!project || !data || frames <= 0 || channels < 1)
        return 0;
    const bool playing = GetPlayStateWords().playing != 0;
    engine.SetUnclocked(!playing, playing);
    return engine.Feed(false, false, data, kVisuFormatFloat, channels, frames, 0, frames, 0, -1);
}

int32_t VisuFeedRecordUnit(RecordUnit* unit, const uint8_t* data, int32_t bytes, int32_t track, bool feedsEngine)
{
    if (!unit || !data || bytes <= 0)
        return 0;
    const int32_t format = VisuFeedsKnownFormat(unit->ru_Format) ? unit->ru_Format : -1;
    const int32_t bytesPerSample = unit->ru_BytesPerSample > 0 ? unit->ru_BytesPerSample
                                                               : VisuFeedsBytesPerSample(format);
    const int32_t channels = unit->ru_Channels;
    if (channels < 1)
        return 0;
    const int32_t frames = bytes / channels / bytesPerSample;
    if (frames <= 0)
        return 0;
    const int64_t recordPosition = unit->ru_Written[0];
    ProjektInfo* project = unit->ru_Proj;
    if (track >= 0 && project && GetPlayStateWords().playing == 0 && GetLowLatencyMonitorMode(project) == 0)
    {
        CVisuDataEngine& playback = CVisuDataEngine::Instance(0);
        if (playback.FeedViewCount() != 0)
        {
            // The monitored input of the shown track, as a play unit of the project with blocks of
            // this size would give it. The block keeps its own channel count: the track meter is
            // never handed more samples than the block holds.
            seams::MeterPlayUnit as;
            as.project = project;
            as.channels = channels;
            as.blockFrames = frames;
            as.blockPosition = recordPosition;
            as.sampleFormat = format;
            VisuFeedPlayBlock(playback, as, data, frames, channels, track, 0, recordPosition, format);
        }
    }
    CVisuDataEngine& recording = CVisuDataEngine::Instance(1);
    if (!feedsEngine || (recording.FeedViewCount() == 0 && recording.GetReaderCount() == 0))
        return 0;
    return recording.Feed(recordPosition <= 0, false, data, format, channels, frames, 0, frames, 0, 0);
}
} // namespace halmora
