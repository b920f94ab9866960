#include "bounce/BounceUnitSource.h"

#include "playback/AudioOutUnit.h"
#include "playback/BounceUnits.h"
#include "dsp/EngineFormat.h"
#include "playback/UnitBlockEntry.h"

#include "model/records/ProjektInfo.h"

namespace halmora::bounce
{
BounceUnitSource::~BounceUnitSource()
{
    if (open_)
        CloseBounceOutputUnits(&playback_.Engine());
    ReleasePlaybackProject(playback_);
}

bool BounceUnitSource::Open(ProjektInfo* project, const BounceRange& range, int32_t block, uint64_t flags)
{
    AudioOutUnit* unit = GetAudioOutUnit(0);
    if (!unit || unit->aou_State != UnitClosed)
        return false;
    PlaybackSetupSettings settings;
    settings.maxFrames = block;
    settings.rangeStart = range.start;
    settings.rangeEnd = range.rangeEnd;
    settings.meters = false;
    if (PreparePlaybackProject(project, settings, playback_) != 1)
        return false;
    UnitOpenSettings unitSettings;
    unitSettings.block.studioBuffer = block;
    unitSettings.block.ramBuffer = block;
    unitSettings.block.sampleRate = project->pi_SampleRate;
    unitSettings.playMode = 0x8; // stop at the range's end
    if (OpenBounceOutputUnits(&playback_.Engine(), project, 0, flags, unitSettings) != 1)
    {
        CloseBounceOutputUnits(&playback_.Engine());
        return false;
    }
    open_ = true;
    unit_ = unit;
    scale_ = GetEngineSampleFormat() == kEngine16Bit ? 1.0f / 32768.0f : 1.0f;
    return true;
}

const float* BounceUnitSource::Next(int32_t* frames)
{
    if (RenderUnitBlock(unit_, -1, true) != 1)
        return nullptr;
    *frames = unit_->aou_CurrentBlockFrames;
    const float* w = unit_->aou_WorkBuffer.get();
    if (scale_ == 1.0f)
        return w;
    scaled_.resize(2 * static_cast<size_t>(*frames));
    for (size_t i = 0; i < scaled_.size(); ++i)
        scaled_[i] = w[i] * scale_;
    return scaled_.data();
}
} // namespace halmora::bounce
