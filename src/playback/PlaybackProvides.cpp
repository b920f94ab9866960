#include "playback/PlaybackProvides.h"

#include "model/records/SampleInfo.h"
#include "playback/BounceState.h"
#include "playback/ChannelRecords.h"
#include "dsp/Dither.h"
#include "playback/EffectChains.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "playback/SampleConvert.h"
#include "playback/Transport.h"

#include <memory>

namespace halmora
{
namespace
{
void ProvidedFreeChannelEngineData(SampleInfo* track, DWORD flags)
{
    if (track)
        FreeChannelEngineData(track->si_MixerChannel, flags, false);
}

void* ProvidedGetMasterChannel(ProjektInfo* projekt, int32_t bus, bool force)
{
    return GetMasterChannel(projekt, bus, force);
}

// The file formats' integer writes and reads: the engine's output dither pair for the file's
// bits and rate (the right one only for more than one channel).
struct FileWriterDither
{
    std::unique_ptr<CPOWrDither> left, right;
};

void* PrepareFileDithers(int32_t bits, int32_t rate, int32_t channels)
{
    auto* state = new FileWriterDither;
    PrepareDitherPair(bits, rate, &state->left, channels > 1 ? &state->right : nullptr);
    return state;
}

void FreeFileDithers(void* state)
{
    auto* d = static_cast<FileWriterDither*>(state);
    if (d)
        FreeDitherPair(&d->left, &d->right);
    delete d;
}

CPOWrDither* LeftOf(void* state) { return state ? static_cast<FileWriterDither*>(state)->left.get() : nullptr; }
CPOWrDither* RightOf(void* state) { return state ? static_cast<FileWriterDither*>(state)->right.get() : nullptr; }

void FileFloatTo16(void* state, int16_t* out, const float* in, int32_t count, uint32_t)
{
    FloatTo16BitDithered(out, in, count, LeftOf(state), RightOf(state), nullptr, 0, nullptr);
}
void FileFloatTo24(void* state, uint8_t* out, const float* in, int32_t count, uint32_t)
{
    FloatTo24BitDithered(out, in, 0, 0, count, LeftOf(state), RightOf(state), 0, nullptr);
}
void FileFloatTo32(void* state, int32_t* out, const float* in, int32_t count, uint32_t)
{
    FloatTo32BitDithered(out, in, 0, 0, count, LeftOf(state), RightOf(state), 0, nullptr);
}
} // namespace

seams::PlaybackServices ProvidedPlaybackServices()
{
    seams::PlaybackServices s{};
    s.isPlaying = EngineRuns;
    s.floatEngine = EngineIsFloat;
    s.blockFrames = EngineBlockFrames;
    s.waitForEngineIdle = WaitUntilEngineIdle;
    s.playProjekt = GetPlayProjekt;
    s.playPosition = [](const ProjektInfo* projekt) { return GetPlayPosition(projekt, 0); };
    s.togglePlayback = TogglePlayback;
    s.stopOutput = StopOutput;
    s.startPlayThread = [] { StartPlayThread(); };
    s.getMasterChannel = ProvidedGetMasterChannel;
    s.freeChannelEngineData = ProvidedFreeChannelEngineData;
    s.freeProjectChannels = FreeProjectChannels;
    s.freeEqBlock = FreeObjectEq;
    s.releaseDynamics = ReleaseObjectDynamicsBlock;
    s.copyEqBlock = CopyObjectEqBlock;
    s.copyDynamicsBlock = CopyObjectDynamicsBlock;
    s.bounceRunning = [] { return GetBounceStateWord() != 0; };
    s.prepareOutputDithers = PrepareFileDithers;
    s.freeOutputDithers = FreeFileDithers;
    s.floatTo16 = FileFloatTo16;
    s.floatTo24 = FileFloatTo24;
    s.floatTo32 = FileFloatTo32;
    return s;
}
} // namespace halmora
