#include "playback/AudioOutUnit.h"

#include "playback/EngineProject.h"

#include <algorithm>
#include <new>

namespace halmora
{
namespace
{
AudioOutUnit* AudioOutUnitArray()
{
    static AudioOutUnit units[kAudioOutUnitCount];
    static const bool indexed = [] {
        for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
            units[i].aou_Index = i;
        return true;
    }();
    (void)indexed;
    return units;
}

int32_t RoundUpToMultiple(int32_t value, int32_t step)
{
    if (value < step)
        return step;
    return (value + step - 1) / step * step;
}
} // namespace

AudioOutUnit* GetAudioOutUnit(int32_t index)
{
    return index >= 0 && index < kAudioOutUnitCount ? &AudioOutUnitArray()[index] : nullptr;
}

int32_t UnitBlockFramesFor(const BlockLengthSettings& s)
{
    int32_t studio = s.studioBuffer, test = s.testBuffer;
    if (s.asioBuffer > 0)
    {
        studio = RoundUpToMultiple(studio, s.asioBuffer);
        if (s.recording)
            test = RoundUpToMultiple(test, s.asioBuffer);
    }
    if (s.recording)
        return test;
    if (!s.needsTestBuffer)
        return s.virtualProject ? studio : s.ramBuffer;
    if (s.virtualProject)
        return studio;
    return s.sampleRate >= 192000 ? std::max(test, 4096) : test;
}

int32_t UnitBlockMs(const AudioOutUnit& u)
{
    return u.aou_SampleRate > 0
               ? static_cast<int32_t>(static_cast<double>(u.aou_CurrentBlockFrames) / u.aou_SampleRate * 1000.0)
               : 0;
}
int32_t UnitBufferBytes(const AudioOutUnit& u) { return u.aou_BlockBytes * 2; }
int32_t UnitWaveBufferBytes(const AudioOutUnit& u) { return u.aou_BlockBytes * 4; }

int32_t OpenAudioOutUnit(AudioOutUnit* unit, EngineProject* engine, ProjektInfo* project, int32_t port,
                         void* window, uint64_t /*flags*/, const UnitOpenSettings& settings)
{
    if (!unit || !engine || engine->length <= 0 || engine->maxFrames < 1 || unit->aou_Handle != 0)
        return 0;
    // Opening on a device is the device layer's half of the unit.
    if (port != -1)
        return 0;
    unit->aou_Projekt = project;
    unit->aou_Engine = engine;
    unit->aou_SourceKind = 1;
    unit->aou_EndState = UnitRunning;
    unit->aou_PlayMode = settings.playMode;
    unit->aou_Options &= ~(0x3f00u | 0x30000u);
    unit->aou_FadeFlags = 0;
    unit->aou_FramesSent = unit->aou_RenderPosition = unit->aou_BlockPosition = unit->aou_StartPosition = 0;
    unit->aou_LoopCarry = 0;
    unit->aou_PositionRingIndex = 0;
    unit->aou_LatencyFill = engine->projectLatency;
    if (unit->OutputLatency < 0 || unit->OutputLatency > engine->projectLatency)
        unit->OutputLatency = engine->projectLatency;
    unit->aou_FirstTrack = 0;
    unit->aou_LastTrack = unit->aou_TrackCount = static_cast<int32_t>(engine->tracks.size());
    unit->aou_Channels = 2;
    unit->aou_Device = -1;
    unit->aou_Port = port;
    unit->aou_BitsPerSample = 16;
    unit->aou_BytesPerSample = 2;
    unit->aou_SampleType = 0;
    unit->aou_SampleRate = engine->sampleRate;
    unit->aou_Window = window;
    unit->aou_BufferCount = std::clamp(settings.bufferNumber, 1, kMaxUnitBlocks);
    unit->aou_Speed = 1.0;
    unit->aou_SpeedEffectInUse = false;
    if (!unit->aou_SpeedEffect)
        if (const UnitVarispeedFactory make = GetUnitVarispeedFactory())
            unit->aou_SpeedEffect = make(unit->aou_SampleRate);

    // The render engine's spans never exceed what its track buffers were prepared for.
    const int32_t n = std::min(UnitBlockFramesFor(settings.block), engine->maxFrames);
    if (n < 1)
        return 0;
    unit->aou_State = UnitOpened;
    unit->aou_BlockFrames = unit->aou_CurrentBlockFrames = n;
    unit->aou_BlockBytes = n * unit->aou_Channels * unit->aou_BytesPerSample;
    const int32_t bytes = n * 8;
    if (!unit->aou_WorkBuffer || unit->aou_WorkBufferBytes < bytes)
    {
        unit->aou_WorkBuffer.reset(new (std::nothrow) float[static_cast<size_t>(bytes + 1000) / sizeof(float)]());
        unit->aou_WorkBufferBytes = unit->aou_WorkBuffer ? bytes : 0;
        if (!unit->aou_WorkBuffer)
        {
            CloseAudioOutUnit(unit);
            return 0;
        }
    }
    unit->aou_PreRenderFrames = std::min(std::max(settings.preRenderFrames, 0), engine->maxFrames);
    unit->aou_PreRenderLeft = unit->aou_PreRenderRead = 0;
    unit->aou_PreRenderPosition = -1;
    if (unit->aou_PreRenderFrames > 0)
    {
        unit->aou_PreRender.reset(new (std::nothrow) float[2 * static_cast<size_t>(engine->maxFrames)]());
        if (!unit->aou_PreRender)
            unit->aou_PreRenderFrames = 0; // renders without the buffer
    }
    else
        unit->aou_PreRender.reset();
    ResetRenderJumpLog(unit->aou_JumpLog);
    return 1;
}

int32_t PreLoadRenderUnit(AudioOutUnit* unit)
{
    if (!unit || !unit->aou_Engine || unit->aou_State == UnitClosed)
        return 0;
    EngineProject& e = *unit->aou_Engine;
    const bool range = e.rangeEnd > e.rangeStart;
    unit->aou_RenderPosition = unit->aou_BlockPosition = unit->aou_StartPosition = range ? e.rangeStart : 0;
    unit->aou_RangeStart = range ? e.rangeStart : 0;
    unit->aou_RangeEnd = range ? e.rangeEnd : e.length;
    unit->aou_LoopCarry = 0;
    unit->aou_EndState = UnitRunning;
    unit->aou_FramesSent = 0;
    unit->aou_LatencyFill = e.projectLatency;
    unit->aou_FillBufferIndex = unit->aou_BufferCount - 1;
    unit->aou_PreRenderLeft = unit->aou_PreRenderRead = 0;
    unit->aou_PreRenderPosition = -1;
    if (unit->aou_SpeedEffect && unit->aou_SpeedEffect->LocallyStarted())
        unit->aou_SpeedEffect->Stop();
    ResetEngineHistories(e);
    ResetRenderJumpLog(unit->aou_JumpLog);
    unit->aou_State = UnitPreloaded;
    return 1;
}

void ResetAudioOutUnit(AudioOutUnit* unit)
{
    if (!unit)
        return;
    if (unit->aou_State == UnitStarted || unit->aou_State == UnitPreloaded)
        unit->aou_State = UnitReset;
}

void CloseAudioOutUnit(AudioOutUnit* unit)
{
    if (!unit)
        return;
    unit->aou_WorkBuffer.reset();
    unit->aou_WorkBufferBytes = 0;
    unit->aou_PreRender.reset();
    unit->aou_PreRenderFrames = unit->aou_PreRenderLeft = unit->aou_PreRenderRead = 0;
    unit->aou_PreRenderPosition = -1;
    if (unit->aou_SpeedEffect)
        unit->aou_SpeedEffect->Stop();
    unit->aou_SpeedEffect.reset();
    unit->aou_SpeedEffectInUse = false;
    unit->aou_Engine = nullptr;
    unit->aou_Projekt = nullptr;
    unit->aou_Options &= ~0x100u;
    unit->aou_State = UnitClosed;
    unit->aou_Handle = 0;
}

void CloseAllAudioOutUnits(int32_t count)
{
    for (int32_t i = 0; i < std::max(count, 1) && i < kAudioOutUnitCount; ++i)
        CloseAudioOutUnit(GetAudioOutUnit(i));
}
} // namespace halmora
