#include "playback/UnitOutputStage.h"

#include "playback/ChannelSteps.h"
#include "playback/MixBuffer.h"
#include "playback/MixerChannel.h"
#include "playback/ProjectBlockRender.h"
#include "playback/TrackRenderContext.h"

#include <atomic>
#include <cstring>

namespace halmora
{
namespace
{
std::atomic<UnitOutputHost*> g_UnitOutputHost{nullptr};

bool UnitBlockSilent(const float* block, int32_t frames)
{
    return IsBufferSilentEngine(block, frames * 2, 0);
}

void RunOutputMeters(const UnitOutputEnv& env, UnitOutputView& unit, const float* block, int32_t frames,
                     int32_t meterId)
{
    float scratchLeft = 0.0f, scratchRight = 0.0f;
    float* left = env.peakLeft ? env.peakLeft : &scratchLeft;
    float* right = env.peakRight ? env.peakRight : &scratchRight;
    if (env.clipLeft && env.clipRight)
    {
        // Both sides clipped: one clip event, not chunk peaks.
        *left = *right = static_cast<float>(kClipPeak);
        if (meterId != 0 && env.showLevelMeters && env.levelQueue && !env.bouncing)
            env.levelQueue->Push(LevelEvent{unit.clockPosition, meterId, kClipPeak, kClipPeak});
        return;
    }
    if (meterId == 0)
        return;
    if ((env.clipLeft || env.clipRight) && env.levelQueue && !env.bouncing)
        env.levelQueue->Push(LevelEvent{unit.clockPosition, meterId, env.clipLeft ? kClipPeak : 0,
                                        env.clipRight ? kClipPeak : 0});
    LevelMeasure measure;
    measure.queue = env.levelQueue;
    measure.clockPosition = unit.clockPosition;
    measure.playFactor = env.playFactor;
    measure.bouncing = env.bouncing;
    measure.meterId = meterId;
    const int32_t at = MeasureAndQueueLevels(measure, block, 0, frames, left, right);
    if (env.clipLeft)
        *left = static_cast<float>(kClipPeak);
    if (env.clipRight)
        *right = static_cast<float>(kClipPeak);
    if (env.peakHolds)
        TrackPeakHold(*env.peakHolds, env.peakLeft ? *left : 0.1f, env.peakRight ? *right : 0.1f,
                      unit.playPosition + at);
}
} // namespace

void SetUnitOutputHost(UnitOutputHost* host) { g_UnitOutputHost.store(host, std::memory_order_release); }
UnitOutputHost* GetUnitOutputHost() { return g_UnitOutputHost.load(std::memory_order_acquire); }

int32_t UnitOutputStage(const UnitOutputEnv& env, UnitOutputView& unit, float* buffer, int32_t offset, int32_t frames)
{
    if (env.offline)
        return 1;
    if (!env.master)
        return 0;
    if (!buffer || frames < 1)
        return 1;
    float* block = buffer + static_cast<int64_t>(offset) * 2;
    const bool carriesMaster = env.master->mc_Output == unit.output;
    bool analyser = false;
    if (env.host && env.host->AnalyserTrackSource() < 0)
    {
        const int32_t named = env.host->AnalyserOutput();
        analyser = unit.hasIndex ? named == unit.output : (carriesMaster && named == -1);
    }
    const int32_t meterId = carriesMaster || analyser ? ~unit.output : 0;

    if ((unit.flags & kUnitFlagSilent) && !UnitBlockSilent(block, frames))
        unit.flags &= ~kUnitFlagSilent;
    if (carriesMaster && !(unit.flags & kUnitFlagSilent))
    {
        TrackRenderContext context;
        context.master = env.master;
        ApplyMasterMono(context, block, frames);
    }
    if (!env.lowLatency && !env.surroundMaster)
        RunOutputMeters(env, unit, block, frames, meterId);

    if (!env.bouncing && !env.lowLatency && unit.latencyFill == 0 && env.host)
    {
        const int32_t metronome = env.host->MetronomeOutput();
        if (metronome == unit.output || (metronome == -1 && carriesMaster))
            env.host->MixMetronome(unit, block, frames, 0);
        if (env.countInActive && !(env.recordOptions & 0x8000000) && unit.playPosition < env.countInEnd)
        {
            // The count-in is heard alone: the project stays silent until it ends.
            const int64_t silent = env.countInEnd - unit.playPosition;
            const int32_t n = silent < frames ? static_cast<int32_t>(silent) : frames;
            std::memset(block, 0, sizeof(float) * static_cast<size_t>(n) * 2);
        }
    }
    if ((env.globalOptions & 0x100) && (env.globalOptions & 0x2000000) && !(env.recordOptions & 0x4000) && env.host)
        env.host->MixMetronome(unit, block, frames, 4);
    if (!env.lowLatency && env.timeCodeOn && unit.latencyFill == 0 && env.timeCodeDevice >= 0 &&
        env.timeCodeDevice / 2 == unit.output && env.host)
        env.host->WriteTimeCode(block, frames, env.timeCodeDevice & 1, env.timeCodePosition + unit.playPosition,
                                unit.sampleRate);
    if (UnitBlockSilent(block, frames))
        unit.flags |= kUnitFlagSilent;
    return 1;
}
} // namespace halmora
