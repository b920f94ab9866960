#include "playback/SpecialSource.h"

#include "devices/LowLatencyMonitor.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/records/MidiEngineState.h"
#include "model/records/ProjektInfo.h"
#include "model/seams/MidiServices.h"
#include "playback/AudioOutUnit.h"
#include "playback/OutputDeviceChoice.h"
#include "playback/UnitDevice.h"
#include "playback/PlayState.h"
#include "playback/PlayThread.h"
#include "platform/base/Pending.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace halmora
{
namespace
{
constexpr int32_t kSpecialSourceKinds = 128;

std::atomic<SpecialSourceRender>* SpecialSourceRenders()
{
    static std::atomic<SpecialSourceRender> renders[kSpecialSourceKinds] = {};
    return renders;
}

// The owners whose render steps are not built yet, by kind.
void SpecialSourcePending(int32_t kind)
{
    switch (kind)
    {
    case 3: case 5: case 7: case 9: HALMORA_PENDING("PreviewRenderBuiltInEffect"); break;
    case 30: case 31: HALMORA_PENDING("PreviewRenderOfflineProcessing"); break;
    case 37: HALMORA_PENDING("PreviewRenderPlugin"); break;
    case 38: case 39: HALMORA_PENDING("PreviewRenderTimeStretch"); break;
    case 40: HALMORA_PENDING("PreviewRenderTempoTools"); break;
    case 103: HALMORA_PENDING("PreviewRenderDiscTools"); break;
    default: break;
    }
}

// The position ring entry of the block just filled.
void SpecialSourceNoteBlock(AudioOutUnit& u)
{
    BufferPositionEntry& e = u.aou_PositionRing[u.aou_PositionRingIndex];
    e.start = u.aou_RenderPosition;
    e.end = u.aou_RenderPosition + u.aou_CurrentBlockFrames;
    e.outputPosition = u.aou_RenderPosition;
    e.flags = 0;
    u.aou_PositionRingIndex = (u.aou_PositionRingIndex + 1) % std::max(u.aou_BufferCount, 1);
}
} // namespace

void SetSpecialSourceRender(int32_t kind, SpecialSourceRender render)
{
    if (kind >= 0 && kind < kSpecialSourceKinds)
        SpecialSourceRenders()[kind].store(render, std::memory_order_release);
}

bool IsRenderedSpecialSource(int32_t kind)
{
    switch (kind)
    {
    case 3: case 5: case 7: case 9: case 30: case 31: case 37: case 38: case 39: case 40: case 103: return true;
    default: return false;
    }
}

int32_t OpenSpecialSourceUnit(AudioOutUnit* unit, int32_t port, void* window, int32_t channels, int32_t bufferCount,
                              int32_t blockFrames, int32_t rate, int32_t kind, ProjektInfo* project)
{
    SetUnitsClosedWord(0);
    if (!unit || unit->aou_Handle || channels < 1 || channels > 2 || blockFrames < 1 || rate < 1)
        return 0;
    SetPlayProjekt(project);
    unit->aou_Projekt = project;
    unit->aou_Engine = nullptr;
    unit->aou_BitsPerSample = 16;
    unit->aou_BytesPerSample = unit->aou_SourceBytesPerSample = 2;
    unit->aou_SampleType = kOutput16Bit;
    unit->aou_SampleRate = rate;
    unit->aou_TrackCount = 0;
    unit->aou_ProjectFlags = 0;
    unit->aou_Device = port != -1 ? GetPortDeviceIndex(port) : -1;
    unit->aou_Port = port;
    unit->aou_Window = window;
    unit->aou_BufferCount = std::clamp(bufferCount, 1, kMaxUnitBlocks);
    unit->aou_ShownFill = unit->aou_MaxFill = -1;
    unit->aou_Channels = channels;
    unit->aou_Underruns = 0;
    unit->aou_SourceKind = kind;
    unit->aou_Master = 1; // the global unit drives the engine clock
    unit->aou_FirstTrack = 0;
    unit->aou_LastTrack = project ? project->pi_Mode : 0;
    unit->aou_EndState = UnitRunning;
    unit->aou_FramesSent = unit->aou_RenderPosition = unit->aou_BlockPosition = 0;
    unit->aou_LoopCarry = 0;
    unit->aou_PositionRingIndex = 0;
    unit->aou_QueuedBlocks.store(0, std::memory_order_relaxed);
    unit->aou_Dither.gateState = -1;
    SetClockStopPosition(-1);
    if (port != -1 &&
        !OpenUnitDevice(unit, !model::Settings().noWaveFormatQuery()))
        return 0;
    unit->aou_State = UnitOpened;
    unit->aou_BlockFrames = unit->aou_CurrentBlockFrames = blockFrames;
    unit->aou_BlockMs = UnitBlockMs(*unit);
    unit->aou_BlockBytes = blockFrames * channels * 2;
    if (!AllocateUnitBlocks(unit))
    {
        CloseAudioOutUnit(unit);
        return 0;
    }
    if (IsRenderedSpecialSource(kind) && !SpecialSourceRenders()[kind].load(std::memory_order_acquire))
        SpecialSourcePending(kind);
    if (port != -1)
        RegisterUnitSpeed(unit);
    return 1;
}

int32_t StartSpecialSourceUnit(ProjektInfo* project, void* window, int32_t kind, int32_t channels, int32_t rate,
                               bool preloadOnly)
{
    if (!project)
        return 0;
    UpdateMultiUnitMode(project);
    CloseAllAudioOutUnits(0);
    if (rate <= 0)
        rate = project->pi_SampleRate;
    project->pi_LoopRange.ri_Right = project->pi_LoopRange.ri_Left;
    AudioOutUnit* unit = GetAudioOutUnit(0);
    const int32_t buffers = model::Settings().bufferNumber();
    const int32_t frames = model::Settings().studioBuffer();
    if (!OpenSpecialSourceUnit(unit, GetSelectedOutputDevice(), window, channels, buffers, std::max(frames, 64), rate, kind, project))
        return 0;
    SetPreparing(1);
    LinkDeviceGroups();
    const int32_t loaded = PreLoadAudioOutUnit(unit, -1, 0) && StartLinkedDevices();
    if (loaded && !preloadOnly)
        StartAOU(unit);
    SetPreparing(0);
    SetDisplaySuppressed(kind == 39 || kind == 102 ? 0 : 1);
    return loaded;
}

void FillSpecialSourceBlock(AudioOutUnit& u, uint8_t* buffer)
{
    if (u.aou_SourceKind == kSourceKindClick)
    {
        // The metronome's click on silence (not while low-latency monitoring plays the input).
        // While the count-in runs the position stays; it loses a block.
        u.aou_FillBufferIndex = (u.aou_FillBufferIndex + 1) % std::max(u.aou_BufferCount, 1);
        std::memset(buffer, 0, static_cast<size_t>(u.aou_BlockBytes));
        const int32_t countIn = model::MidiCountInFrames();
        if (GetLowLatencyMonitorMode(u.aou_Projekt) == 0)
            seams::Midi().mixMetronomeClick(u.aou_Projekt, &u, buffer, u.aou_CurrentBlockFrames,
                                            u.aou_RenderPosition - countIn, 3);
        SpecialSourceNoteBlock(u);
        if (countIn > 0)
            model::ConsumeMidiCountIn(u.aou_CurrentBlockFrames);
        else
            u.aou_RenderPosition += u.aou_CurrentBlockFrames;
        u.aou_FramesSent += u.aou_CurrentBlockFrames;
        return;
    }
    if (u.aou_SourceKind < 0 || u.aou_SourceKind >= kSpecialSourceKinds)
        return;
    // Kinds without a render step keep the buffer as it is.
    if (const SpecialSourceRender render = SpecialSourceRenders()[u.aou_SourceKind].load(std::memory_order_acquire))
    {
        const int64_t before = u.aou_RenderPosition;
        render(u, buffer);
        u.aou_FramesSent += u.aou_RenderPosition - before;
    }
}
} // namespace halmora
