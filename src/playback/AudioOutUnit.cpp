#include "playback/AudioOutUnit.h"

#include "model/base/ModelHooks.h"
#include "model/records/ProjektInfo.h"
#include "model/seams/MidiServices.h"
#include "model/seams/TempoServices.h"
#include "playback/EngineProject.h"
#include "playback/FileSource.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "playback/PlayWindowTable.h"
#include "playback/UnitDevice.h"
#include "platform/kernel/Threads.h"
#include "playback/Transport.h"

#include <algorithm>
#include <cstdio>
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

bool UnitHasDevice(const AudioOutUnit* u) { return u->aou_Device >= 0 && u->aou_Port != -1; }

void AouMessage(const char* text)
{
    if (const auto box = model::Hooks().messageBox)
        box(text);
}

// The reason text of a device error.
void AouDeviceError(AudioOutUnit* u, const char* pattern, uint32_t error)
{
    char device[64] = {};
    OutputDeviceName(u->aou_Device, device, static_cast<int32_t>(sizeof device));
    char reason[64] = {};
    std::snprintf(reason, sizeof reason, "error %u", static_cast<unsigned>(error));
    char text[700];
    std::snprintf(text, sizeof text, pattern, device, reason);
    AouMessage(text);
}

void FreeUnitBlocks(AudioOutUnit* u, bool device)
{
    for (int32_t i = 0; i < kMaxUnitBlocks; ++i)
    {
        if (device && u->aou_Headers[i])
            AttachUnitBlock(u, i, nullptr, nullptr);
        u->aou_Headers[i].reset();
        u->aou_Blocks[i].reset();
        // Only the unit's own buffer: a linked partner's buffers are its own to free.
        u->aou_Buffers[i].reset();
        u->aou_BufferBytes[i] = 0;
    }
}

bool AouProjectPlays(const AudioOutUnit* u, const ProjektInfo* project)
{
    return u->aou_State != UnitClosed && (!project || u->aou_Projekt == project);
}

void AouStatus(const char* text, uint32_t kind)
{
    char copy[128];
    std::snprintf(copy, sizeof copy, "%s", text);
    PostPlayStatus(kind, copy);
}

// A device that runs periods takes a whole period's frames from the queued blocks at once: with
// less than two periods queued, a period finds too little and the device underruns every time.
// The block count grows up to its limit; a block size too small even then is logged.
void FitBlocksToDevicePeriod(AudioOutUnit* unit)
{
    const int64_t period = UnitDevicePeriodFrames(unit);
    const int64_t n = unit->aou_BlockFrames;
    if (period <= 0 || n <= 0 || n * unit->aou_BufferCount >= 2 * period)
        return;
    unit->aou_BufferCount = static_cast<int32_t>(std::min<int64_t>(kMaxUnitBlocks, (2 * period + n - 1) / n));
    if (n * unit->aou_BufferCount >= 2 * period)
        return;
    char text[200];
    std::snprintf(text, sizeof text,
                  "Playback blocks of %d frames are too short for the device's period of %d frames: raise the "
                  "buffer size.",
                  static_cast<int>(n), static_cast<int>(period));
    if (const auto log = model::Hooks().writeLog)
        log(text, 1);
    AouStatus(text, 1);
}
} // namespace

// Opens the unit's device in the unit's format, asking the device first when queries are
// allowed. 1 or 0 (after the message).
int32_t OpenUnitDevice(AudioOutUnit* u, bool queriesAllowed)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(u->aou_Channels);
    f.nSamplesPerSec = static_cast<DWORD>(u->aou_SampleRate);
    f.nBlockAlign = static_cast<WORD>(u->aou_BytesPerSample * u->aou_Channels);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    f.wBitsPerSample = static_cast<WORD>(u->aou_BitsPerSample);
    f.cbSize = 0;
    if (queriesAllowed)
        if (const uint32_t r = OpenUnitOutput(u, u->aou_Device, &f, true); r != MMSYSERR_NOERROR)
        {
            AouDeviceError(u, "Waveform output device '%s' can't play this format!\nReason:\n%s", r);
            return 0;
        }
    if (const uint32_t r = OpenUnitOutput(u, u->aou_Device, &f, false); r != MMSYSERR_NOERROR)
    {
        AouDeviceError(u, "Can't open waveform output device '%s'!\nReason:\n%s", r);
        return 0;
    }
    return 1;
}


// Headers, block records and device buffers of every block; 0 when memory is short.
int32_t AllocateUnitBlocks(AudioOutUnit* u)
{
    const bool device = UnitHasDevice(u);
    u->aou_LinkedPairs = device && u->aou_Handle ? std::clamp(LinkedDevicePairs(u), 0, 3) : 0;
    const int32_t bytes = UnitBufferBytes(*u) + 1000;
    for (int32_t i = 0; i < u->aou_BufferCount; ++i)
    {
        if (device)
        {
            u->aou_Headers[i].reset(new (std::nothrow) WAVEHDR{});
            u->aou_Blocks[i].reset(new (std::nothrow) PlayBlock{});
            if (!u->aou_Headers[i] || !u->aou_Blocks[i])
                return 0;
        }
        if (!u->aou_Buffers[i] || u->aou_BufferBytes[i] < bytes)
        {
            u->aou_Buffers[i].reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]());
            u->aou_BufferBytes[i] = u->aou_Buffers[i] ? bytes : 0;
            if (!u->aou_Buffers[i])
                return 0;
        }
        if (!device)
            continue;
        PlayBlock& b = *u->aou_Blocks[i];
        WAVEHDR& h = *u->aou_Headers[i];
        b.pb_Unit = u;
        b.pb_Header = &h;
        b.pb_Index = static_cast<int16_t>(i);
        b.pb_State.store(0, std::memory_order_relaxed);
        b.pb_Device = u->aou_Handle;
        b.pb_Data = u->aou_Buffers[i].get();
        h.dwUser = reinterpret_cast<DWORD_PTR>(&b);
        h.lpData = reinterpret_cast<LPSTR>(b.pb_Data);
        h.dwBufferLength = static_cast<DWORD>(u->aou_BlockBytes);
        AttachUnitBlock(u, i, &h, b.pb_Data);
        if (const uint32_t r = PrepareUnitHeader(u, &h); r != MMSYSERR_NOERROR)
        {
            char text[96];
            std::snprintf(text, sizeof text, "E: %u DN %d  i#%d", static_cast<unsigned>(r), u->aou_Device, i);
            AouStatus(text, 1);
        }
    }
    return 1;
}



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

int32_t UnitBlockMs(AudioOutUnit& u)
{
    u.aou_LoadBlocks = 0;
    u.aou_LoadMs = 0;
    u.aou_BlockMsExact = u.aou_SampleRate > 0
                             ? static_cast<double>(u.aou_CurrentBlockFrames) / u.aou_SampleRate * 1000.0
                             : 0.0;
    return static_cast<int32_t>(u.aou_BlockMsExact);
}
// A port of a linked device group holds the merged block of all its pairs.
int32_t UnitBufferBytes(const AudioOutUnit& u) { return u.aou_BlockBytes * 2 * (u.aou_LinkedPairs + 1); }
int32_t UnitWaveBufferBytes(const AudioOutUnit& u) { return u.aou_BlockBytes * 4; }

void ChooseUnitFormat(AudioOutUnit* unit, const UnitFormatOptions& o)
{
    if (!unit)
        return;
    auto set = [unit](int32_t bits, int32_t bytes, int32_t type) {
        unit->aou_BitsPerSample = bits;
        unit->aou_BytesPerSample = bytes;
        unit->aou_SampleType = type;
    };
    set(16, 2, kOutput16Bit);
    if (o.asio)
    {
        if (o.floatEngine)
            set(32, 4, kOutputFloat);
        return;
    }
    if (!o.floatEngine || (unit->aou_PlayMode & 0x800000u) || !o.queriesAllowed || (o.flags6 & 0x80000000u))
        return;
    auto takes = [unit](int32_t bits) {
        WAVEFORMATEX f{};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = 2;
        f.nSamplesPerSec = static_cast<DWORD>(unit->aou_SampleRate);
        f.wBitsPerSample = static_cast<WORD>(bits);
        f.nBlockAlign = static_cast<WORD>(bits / 8 * 2);
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
        return OpenUnitOutput(unit, unit->aou_Device, &f, true) == MMSYSERR_NOERROR;
    };
    if ((o.flags2 & 0x100u) && takes(32))
        set(32, 4, kOutput32Bit);
    if (!(o.flags2 & 0x200u) && unit->aou_SampleType != kOutput32Bit && takes(24))
        set(24, 3, kOutput24Bit);
}

int32_t OpenAudioOutUnit(AudioOutUnit* unit, EngineProject* engine, ProjektInfo* project, int32_t port,
                         void* window, uint64_t /*flags*/, const UnitOpenSettings& settings)
{
    if (!unit || !engine || engine->length <= 0 || engine->maxFrames < 1 || unit->aou_Handle != 0)
        return 0;
    SetUnitsClosedWord(0);
    const bool device = port != -1;
    if (device)
        SetPlayProjekt(project);
    unit->aou_Projekt = project;
    unit->aou_Engine = engine;
    unit->aou_SourceKind = 1;
    unit->aou_EndState = UnitRunning;
    unit->aou_PlayMode = settings.playMode;
    unit->aou_ClockFromBlocks = (settings.format.flags2 & 0x2000000u) != 0;
    unit->aou_CountIn = (settings.format.flags2 & 0x18000000u) != 0;
    unit->aou_WaveMidiSync = settings.waveMidiSync;
    unit->aou_WaveMidiSyncVelocity = settings.waveMidiSyncVelocity;
    unit->aou_MidiSyncFrames = 0;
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
    unit->aou_Device = device ? GetPortDeviceIndex(port) : -1;
    unit->aou_Port = port;
    unit->aou_ProjectFlags = project ? static_cast<uint32_t>(project->pi_Flags) : 0;
    unit->aou_SampleRate = engine->sampleRate;
    unit->aou_Window = window;
    unit->aou_ShownFill = unit->aou_MaxFill = -1;
    unit->aou_Underruns = 0;
    unit->aou_QueuedBlocks.store(0, std::memory_order_relaxed);
    unit->aou_LoadTime = 0;
    unit->aou_Load.store(0.0f, std::memory_order_relaxed);
    unit->aou_WorstBlockMs.store(0.0f, std::memory_order_relaxed);
    unit->aou_Dither.gateState = -1;
    unit->aou_BufferCount = std::clamp(settings.bufferNumber, 1, kMaxUnitBlocks);
    unit->aou_Speed = 1.0;
    unit->aou_SpeedOwedFrames = 0;
    unit->aou_SpeedEffectInUse = false;
    unit->aou_BitsPerSample = 16;
    unit->aou_BytesPerSample = 2;
    unit->aou_SampleType = 0;
    if (device)
    {
        ChooseUnitFormat(unit, settings.format);
        if (settings.showStatus)
        {
            char text[48];
            std::snprintf(text, sizeof text, settings.format.asio ? "%d Bit ASIO Playback" : "%d Bit Playback",
                          unit->aou_BitsPerSample);
            AouStatus(text, 2);
        }
        if (!OpenUnitDevice(unit, settings.format.queriesAllowed))
        {
            unit->aou_Engine = nullptr;
            unit->aou_Projekt = nullptr;
            return 0;
        }
    }
    if (unit->aou_Master)
        seams::Midi().prepareMidiOutput(project, !device);
    if (!unit->aou_SpeedEffect)
        unit->aou_SpeedEffect.reset(seams::Tempo().createVarispeed(unit->aou_SampleRate));

    // The render engine's spans never exceed what its track buffers were prepared for.
    const int32_t n = std::min(UnitBlockFramesFor(settings.block), engine->maxFrames);
    if (n < 1)
    {
        CloseAudioOutUnit(unit);
        return 0;
    }
    unit->aou_State = UnitOpened;
    unit->aou_BlockFrames = unit->aou_CurrentBlockFrames = n;
    unit->aou_BlockMs = UnitBlockMs(*unit);
    unit->aou_BlockBytes = n * unit->aou_Channels * unit->aou_BytesPerSample;
    if (device)
        FitBlocksToDevicePeriod(unit);
    if (!AllocateUnitBlocks(unit))
    {
        CloseAudioOutUnit(unit);
        return 0;
    }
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
    unit->aou_SpeedPrimed = false;
    unit->aou_SpeedFraction = 0;
    if (engine->wave)
    {
        // Speeds up to 4: a block takes at most 4 n + 1 new source frames after the two kept.
        unit->aou_SpeedBuffer.reset(new (std::nothrow) float[2 * (4 * static_cast<size_t>(n) + 4)]());
        if (!unit->aou_SpeedBuffer)
        {
            CloseAudioOutUnit(unit);
            return 0;
        }
    }
    else
        unit->aou_SpeedBuffer.reset();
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
    if (device && !PrepareUnitHandoff(unit))
    {
        CloseAudioOutUnit(unit);
        return 0;
    }
    if (device)
        RegisterUnitSpeed(unit);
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
    if (e.wave && unit->aou_Projekt)
    {
        // The window by the unit's play mode; start and end meeting play from there to the
        // end (backwards: from the start to there).
        int64_t s = 0, t = 0;
        GetPlayWindow(PlayWindowInputOf(unit->aou_Projekt), unit->aou_PlayMode & ~0x10u, unit->aou_BufferCount, &s, &t);
        s = std::clamp<int64_t>(s, 0, e.length);
        t = std::clamp<int64_t>(t, 0, e.length);
        if (s > t)
            std::swap(s, t);
        if (s == t)
        {
            if (e.playMode & 0x10u)
            {
                t = s == 0 ? e.length : s;
                s = 0;
            }
            else
            {
                s = s == e.length ? 0 : s;
                t = e.length;
            }
        }
        unit->aou_RangeStart = s;
        unit->aou_RangeEnd = t;
        unit->aou_RenderPosition = unit->aou_BlockPosition = unit->aou_StartPosition = s;
    }
    unit->aou_SpeedPrimed = false;
    unit->aou_SpeedFraction = 0;
    unit->aou_LoopCarry = 0;
    unit->aou_EndState = UnitRunning;
    unit->aou_FramesSent = 0;
    unit->aou_LatencyFill = e.projectLatency;
    unit->aou_FillBufferIndex = unit->aou_BufferCount - 1;
    unit->aou_PreRenderLeft = unit->aou_PreRenderRead = 0;
    unit->aou_PreRenderPosition = -1;
    if (unit->aou_SpeedEffect && unit->aou_SpeedEffect->LocallyStarted())
        unit->aou_SpeedEffect->Stop();
    // Every unit of one engine rewinds it; the master's rewind is the one that counts, and it
    // empties what the other units were handed (they take the blocks it renders from now on).
    if (unit->aou_Master || !GetPlayStateWords().multiUnit)
    {
        ResetEngineHistories(e);
        for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
            if (AudioOutUnit* o = GetAudioOutUnit(i); o->aou_Engine == &e)
                ResetUnitHandoff(o);
    }
    ResetRenderJumpLog(unit->aou_JumpLog);
    unit->aou_State = UnitPreloaded;
    return 1;
}

int32_t PreLoadAudioOutUnit(AudioOutUnit* unit, int32_t b, uint64_t /*flags*/)
{
    if (!unit)
        return 0;
    if (b < 1)
    {
        SetPlaybackStopPending(0);
        unit->aou_QueuedBlocks.store(0, std::memory_order_relaxed);
        EscapeKeyState(2); // forget a press from before the start
        if (GetPlayStateWords().firstBuffers == 0)
            SetFirstBuffersState(1);
        if (unit->aou_SourceKind != 1)
        {
            // A special source plays from its own start: nothing to rewind but the counters.
            unit->aou_RenderPosition = unit->aou_BlockPosition = unit->aou_StartPosition = 0;
            unit->aou_FramesSent = 0;
            unit->aou_EndState = UnitRunning;
            unit->aou_FillBufferIndex = unit->aou_BufferCount - 1;
        }
        else
        {
            if (!PreLoadRenderUnit(unit))
                return 0;
            // The master announces where the playback starts to the MIDI side.
            if (unit->aou_Master && unit->aou_Projekt && UnitHasDevice(unit))
                seams::Midi().startMidiPosition(unit->aou_Projekt, unit->aou_RenderPosition);
        }
        unit->aou_PlayPosition = -1;
    }
    if (!UnitHasDevice(unit))
    {
        unit->aou_State = UnitPreloaded;
        return 1;
    }
    const int32_t first = b < 0 ? 0 : b;
    const int32_t last = b < 0 ? unit->aou_BufferCount - 1 : b;
    for (int32_t i = first; i <= last && i < unit->aou_BufferCount; ++i)
    {
        WAVEHDR* h = unit->aou_Headers[i].get();
        if (!h || !SendOneBuffer(h, i == 0 ? 1 : 0))
        {
            ResetAudioOutUnit(unit);
            CloseAudioOutUnit(unit);
            SetFirstBuffersState(0);
            return 0;
        }
    }
    unit->aou_State = UnitPreloaded;
    return 1;
}

int32_t StartAOU(AudioOutUnit* unit)
{
    if (!unit)
        return 0;
    if (unit->aou_State != UnitPreloaded)
    {
        AouStatus("StartAOU: Unit is not PreLoaded", 1);
        return 1;
    }
    SetPlaying(1);
    if (UnitHasDevice(unit) && unit->aou_Handle)
        RestartUnitDevice(unit);
    if (unit->aou_Master)
    {
        StartEngineClock(unit);
        SetEngineClockOffsetMs(0.0);
    }
    unit->aou_State = UnitStarted;
    return 1;
}

void ResetAudioOutUnit(AudioOutUnit* unit)
{
    if (!unit)
        return;
    const int32_t state = unit->aou_State;
    // Marked first: the blocks the stop returns are counted, never refilled.
    if (GetPlayStateWords().playing || state == UnitStarted || state == UnitPreloaded)
        unit->aou_State = UnitReset;
    if (GetPlayStateWords().playing)
        seams::Midi().sendMidiClockStop();
    if (unit->aou_Handle && UnitHasDevice(unit))
    {
        if (!IsPlayThread())
            WaitForPlayThreadIdle(10000);
        StopUnitDevice(unit);
        if (!IsPlayThread())
            WaitForPlayThreadIdle(10000);
    }
}

void ResetAllAudioOutUnits(const ProjektInfo* project)
{
    const int32_t playing = GetPlayStateWords().playing;
    SetPlaying(0);
    const int32_t n = GetAudioOutUnitCount(0);
    for (int32_t i = 0; project && i < n; ++i)
        if (AudioOutUnit* u = GetAudioOutUnit(i); AouProjectPlays(u, project))
            ResetAudioOutUnit(u);
    bool empty = false;
    for (int32_t attempt = 0; attempt < 20 && !empty; ++attempt)
    {
        empty = NoUnitHasQueuedBlocks() != 0;
        if (!empty)
            Sleep(50);
    }
    if (!empty)
        if (const auto log = model::Hooks().writeLog)
            log("ResetAllAudioOutUnits: Check for playback stop hangs", 1);
    SetPlaying(playing);
}

int32_t NoUnitHasQueuedBlocks()
{
    if (!IsPlayThread())
        WaitForPlayThreadIdle(10000);
    const int32_t n = std::max(GetAudioOutUnitCount(32), 1);
    for (int32_t i = 0; i < n; ++i)
        if (GetAudioOutUnit(i)->aou_QueuedBlocks.load(std::memory_order_acquire) > 0)
            return 0;
    return 1;
}

int32_t AllProjectUnitsFinished(const ProjektInfo* project)
{
    const int32_t n = std::max(GetAudioOutUnitCount(32), 1);
    for (int32_t i = 0; i < n; ++i)
    {
        const AudioOutUnit* u = GetAudioOutUnit(i);
        if (u->aou_State != UnitClosed && u->aou_Projekt == project && UnitHasDevice(u) &&
            u->aou_EndState != UnitEndReturned)
            return 0;
    }
    return 1;
}

void CloseAudioOutUnit(AudioOutUnit* unit)
{
    if (!unit)
        return;
    const bool device = UnitHasDevice(unit);
    if (unit->aou_State == UnitStarted)
        StopAudioOutUnit(unit, 0);
    if (device && unit->aou_Handle)
    {
        // A device still holding blocks refuses to close: they come back first.
        if (unit->aou_QueuedBlocks.load(std::memory_order_acquire) > 0)
            ResetAudioOutUnit(unit);
        for (int32_t i = 0; i < kMaxUnitBlocks; ++i)
            if (WAVEHDR* h = unit->aou_Headers[i].get(); h && (h->dwFlags & WHDR_PREPARED))
                UnprepareUnitHeader(unit, h);
        if (const uint32_t r = CloseUnitOutput(unit); r != MMSYSERR_NOERROR)
        {
            char text[160];
            std::snprintf(text, sizeof text, "Can't close waveform output device!\nReason:\n%s",
                          r == WAVERR_STILLPLAYING ? "blocks are still playing" : "the device refused");
            AouMessage(text);
            return;
        }
        unit->aou_Handle = 0;
        unit->aou_QueuedBlocks.store(0, std::memory_order_relaxed);
    }
    if (device)
        UnregisterUnitSpeed(unit);
    if (!IsPlayThread())
        WaitForPlayThreadIdle(10000);
    FreeUnitBlocks(unit, device);
    FreeUnitHandoff(unit);
    unit->aou_WorkBuffer.reset();
    unit->aou_WorkBufferBytes = 0;
    unit->aou_PreRender.reset();
    unit->aou_PreRenderFrames = unit->aou_PreRenderLeft = unit->aou_PreRenderRead = 0;
    unit->aou_PreRenderPosition = -1;
    unit->aou_SpeedBuffer.reset();
    unit->aou_SpeedPrimed = false;
    if (unit->aou_SpeedEffect)
        unit->aou_SpeedEffect->Stop();
    unit->aou_SpeedEffect.reset();
    unit->aou_SpeedEffectInUse = false;
    CloseUnitFileSource(*unit);
    unit->aou_Engine = nullptr;
    unit->aou_Projekt = nullptr;
    unit->aou_Options &= ~(0x100u | UnitOptionGroupBits);
    unit->aou_LinkedPairs = 0;
    unit->aou_State = UnitClosed;
    unit->aou_Handle = 0;
    FreeDitherPair(&unit->aou_Dither.left, &unit->aou_Dither.right);
}

void CloseAllAudioOutUnits(int32_t count)
{
    const int32_t n = std::max({count, GetAudioOutUnitCount(0), 1});
    bool empty = NoUnitHasQueuedBlocks() != 0;
    for (int32_t attempt = 0; attempt < 20 && !empty; ++attempt)
    {
        Sleep(50);
        empty = NoUnitHasQueuedBlocks() != 0;
    }
    if (!empty)
        if (const auto log = model::Hooks().writeLog)
            log("CloseAllAudioOutUnits: Check for playback stop hangs", 1);
    SetUnitsClosedWord(1);
    for (int32_t i = 0; i < n && i < kAudioOutUnitCount; ++i)
        CloseAudioOutUnit(GetAudioOutUnit(i));
}
} // namespace halmora
