// What the effect set-up asks of the playback engine, which sits above it: the engine's
// resolution and block size, whether it runs, and bringing a chain made during playback into
// the running engine. The playback engine installs its functions at start-up
// (InstallEffectEngineServices in playback); until then each call is a marked pending stand-in
// with a neutral answer (float engine, 4096 frames, not running).
//
// Threads: installed once at start-up; read from the main thread.
#pragma once

#include "effects/EffectTypes.h"

#include <cstdint>

class IAudioEffect;
struct PlayListEntry;
struct ProjektInfo;

struct EffectEngineServices
{
    // True when the engine renders 32-bit float samples, false for 16-bit.
    bool (*floatEngine)();
    // Frames of an engine block.
    int32_t (*blockFrames)();
    // Playback or recording runs.
    bool (*engineRunning)();
    // The project monitors through the low-latency path.
    bool (*lowLatencyMonitoring)(const ProjektInfo* project);
    // Waits up to polls x 10 ms for a render in progress to end; true when the engine is idle.
    bool (*waitForEngineIdle)(int32_t polls);
    // Brings a track chain made during playback into the running engine; 0 or an error code.
    int32_t (*attachChainToEngine)(IAudioEffect* chain, EffectFormat* format, int32_t flags);
    // Starts an object's chain made during playback (chains of class 2 only); 1 started.
    int32_t (*startObjectChain)(IAudioEffect* chain, EffectFormat* format, int32_t index, PlayListEntry* object);
};

const EffectEngineServices& EngineServices();
// Installs the services (a null member keeps its default) and answers the previous set.
EffectEngineServices InstallEffectEngineServicesTable(const EffectEngineServices& services);
EffectEngineServices DefaultEffectEngineServices();
