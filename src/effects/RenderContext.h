// The records of the pull kind: where an effect's input comes from (the render source), the
// render context through which its fill function delivers each block, and the rate record a
// calculation may change.
//
// Threads: a render context is made and dropped by the set-up calls (SetRenderContext,
// ConnectSource, LocalPlayStop) and used by the one thread that processes the effect.
#pragma once

#include "effects/MRList.h"
#include "effects/StreamBuffer.h"
#include "model/effectchains/IAudioEffect.h"

#include <cstdint>

// Where a render context's input comes from.
struct EffectRenderSource
{
    int32_t size = static_cast<int32_t>(sizeof(EffectRenderSource));
    // 0, 3 and 4: a project context of that kind (master, track, object); 5: another effect.
    int32_t kind = 0;
    // Kind 5: the effect that delivers the input; in a linked chain, the chain.
    IAudioEffect* link = nullptr;
    // Kind 5 in a linked chain: the member whose context this is.
    IAudioEffect* member = nullptr;
    // Kinds 0, 3 and 4: the engine's own record of what the context renders (its fill function
    // reads it); the effects never look inside.
    void* object = nullptr;
};

// Flags of a render context.
enum : uint32_t
{
    kRenderCollectMarkers = 4,      // the asking effect wants the markers of its input
    kRenderSecondMarkerMode = 0x20, // markers collected in the second mode
};

// The render context of an effect while it plays locally in the pull kind. The fill function
// writes `length` bytes of the input sample format to `output` and answers: for a kind-5
// source the block's answer (0, or a negative code); for any other source non-zero for
// success and 0 for failure.
struct EffectRenderContext
{
    IAudioHost* host = nullptr;
    IAudioEffect* owner = nullptr; // the effect whose context this is
    EffectFillFn fill = nullptr;
    int64_t startFrame = -1;
    void* output = nullptr;
    int32_t length = 0;
    int32_t inputFormat = 0;
    bool floatInput = false;
    bool hasSource = false;
    EffectRenderSource source;
    uint32_t flags = 0;
    int64_t handOn = 0;         // a value handed on from the chain's context to its members'
    int64_t markerPosition = 0; // where the collected markers were taken
    // Markers found during the fill (owned records).
    CMRList<TAEMarker>* markers = nullptr;
};

// What a calculation hands back besides audio: a rate factor (1.0 unless the effect changed
// the rate, as a time stretch does) and a discard word; the caller drops the effect's held
// input when either is set.
struct EffectRateRecord
{
    float factor = 1.0f;
    int32_t discard = 0;
    int32_t channels = 0;
    IAudioHost* host = nullptr;
};

// Frees every marker of a list (null is ignored).
void FreeMarkerList(CMRList<TAEMarker>* list);
// Moves every marker of `from` to the end of `to` (records move, none are copied).
void MoveMarkerList(CMRList<TAEMarker>* from, CMRList<TAEMarker>* to);
